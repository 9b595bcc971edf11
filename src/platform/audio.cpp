/*
 * Turns the audio sources of the scene into voices of an exchangeable backend. A source registers
 * when enabled; its Play, Stop and one-shots go to AudioSystem, which uploads a clip on first use,
 * starts or stops the voice, and tells observers and the trace. Once a frame, FrameOutput places
 * the listener, gathers the reverb zones around it, moves each source's own clock, sends the
 * voices their current settings and reports fades. Sources and zones are held as plain pointers,
 * so they must unregister before they go.
 */
#include "platform/audio.h"

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/sound_decode.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE(AudioSource, "",
                 ({KESTRIN_FIELD(AudioSource, clip), KESTRIN_FIELD(AudioSource, volume),
                   KESTRIN_FIELD(AudioSource, pitch), KESTRIN_FIELD(AudioSource, loop),
                   KESTRIN_FIELD(AudioSource, playOnAwake), KESTRIN_FIELD(AudioSource, mute),
                   KESTRIN_FIELD(AudioSource, spatialBlend), KESTRIN_FIELD(AudioSource, mixer),
                   KESTRIN_FIELD(AudioSource, mixerGroup)}),
                 ({KESTRIN_OP(AudioSource, Play), KESTRIN_OP(AudioSource, Stop)}))
KESTRIN_DESCRIBE(AudioLowPassFilter, "",
                 ({KESTRIN_FIELD(AudioLowPassFilter, cutoffFrequency),
                   KESTRIN_FIELD(AudioLowPassFilter, lowpassResonanceQ)}),
                 ({}))
KESTRIN_DESCRIBE(AudioReverbZone, "",
                 ({KESTRIN_FIELD(AudioReverbZone, reverbPreset), KESTRIN_FIELD(AudioReverbZone, minDistance),
                   KESTRIN_FIELD(AudioReverbZone, maxDistance)}),
                 ({}))

bool AudioMixer::SetFloat(const std::string& param, float value) {
    // Only parameters already exposed can be set; an unknown name returns false and adds nothing.
    auto it = exposed.find(param);
    if (it == exposed.end()) return false;
    it->second = value;
    // This one is copied to its own field, which ParamsOf reads for the voices routed through the
    // mixer.
    if (param == "LowpassInterior") lowpassCutoff = value;
    return true;
}

// On an unknown name the caller's value is left untouched.
bool AudioMixer::GetFloat(const std::string& param, float& value) const {
    auto it = exposed.find(param);
    if (it == exposed.end()) return false;
    value = it->second;
    return true;
}

float AudioMixer::GroupGain(const std::string& group) const {
    float db = 0;
    // Group "Music" reads "MusicVolume"; an empty group uses the mixer's own name. A level that is
    // not exposed leaves the sound unchanged.
    if (!GetFloat((group.empty() ? name : group) + "Volume", db)) return 1.0f;
    if (db <= -80.0f) return 0.0f; // the mixer's floor is silence
    // Decibels to a factor: -20 gives 0.1, 0 gives 1, and anything above 20 is held at a factor of
    // 10.
    return std::pow(10.0f, std::min(db, 20.0f) / 20.0f);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return; // a disabled source plays nothing
    AudioSystem& a = Engine::Get().audio();
    a.Register(this);
    AudioEvent how{};
    // Taken before playing_ is overwritten, so listeners can tell a restart from a first play.
    how.restarted = playing_;
    if (playing_) a.StopVoice(*this); // a play restarts
    // Without a clip the source does not count as playing, though a voice that was running has
    // been stopped by now.
    playing_ = clip.get() != nullptr;
    position_ = 0;
    if (playing_) {
        a.StartVoice(*this);
        a.Notify(AudioEvent::Kind::Play, *this, clip.get(), volume, how);
    }
}

void AudioSource::Stop() {
    // A source that is idle or paused returns here, so no second stop is reported.
    if (!playing_) return;
    playing_ = false;
    position_ = 0;
    AudioSystem& a = Engine::Get().audio();
    a.StopVoice(*this);
    a.Notify(AudioEvent::Kind::Stop, *this, clip.get(), volume);
}

// Ends the voice but keeps position_. Observers and the trace hear nothing of it, and a later Play
// starts from 0.
void AudioSource::Pause() {
    playing_ = false;
    Engine::Get().audio().StopVoice(*this);
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return; // a disabled source plays nothing
    AudioSystem& a = Engine::Get().audio();
    // The voice of a one-shot is not kept, so Stop and later changes of volume do not reach it,
    // and several can overlap.
    a.OneShot(*this, *c, volume * volumeScale);
    a.Notify(AudioEvent::Kind::OneShot, *this, c.get(), volume * volumeScale);
}

void AudioSource::OnEnable() {
    Engine::Get().audio().Register(this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDestroy() { Engine::Get().audio().Unregister(this); }

void AudioSource::OnDisable() {
    // Stop comes first because it also clears the playing state and reports the end; Unregister
    // alone would only silence the voice.
    Stop();
    Engine::Get().audio().Unregister(this);
}

void AudioSource::Advance(float dt) {
    // The source keeps its own clock beside the backend's, so it knows when it has finished even
    // if its clip gave no voice. At pitch 2, a frame of 0.5 s moves it on by 1 s.
    if (!playing_ || !clip) return;
    position_ += dt * pitch;
    if (position_ >= clip->length) {
        if (loop)
            position_ = clip->length > 0 ? std::fmod(position_, clip->length) : 0;
        else {
            playing_ = false;
            position_ = 0;
            voice = VoiceId{}; // the backend ends a finished voice itself
        }
    }
}

void AudioLowPassFilter::SetCutoff(float hz) { cutoffFrequency = std::clamp(hz, 10.0f, 22000.0f); }

void AudioReverbZone::OnEnable() {
    Engine& e = Engine::Get();
    e.audio().RegisterZone(this);
    if (e.tracing())
        e.Emit("reverb", {{"object", gameObject().name},
                          {"preset", EnumTableOf<AudioReverbPreset>()[static_cast<int>(reverbPreset)].name}});
}

// Disabling and destroying both unregister; removing a zone that is no longer listed does nothing.
void AudioReverbZone::OnDisable() { Engine::Get().audio().UnregisterZone(this); }
void AudioReverbZone::OnDestroy() { Engine::Get().audio().UnregisterZone(this); }

namespace {
// Clips are shared by every engine of the process; an epoch per backend tells whose handle a clip holds.
std::uint64_t NextEpoch() {
    // Atomic, so systems created on different threads still get different numbers.
    static std::atomic<std::uint64_t> next{1};
    return next++;
}
} // namespace

AudioSystem::AudioSystem(Engine& engine)
    : engine_(engine), backend_(std::make_unique<NullAudioBackend>()), epoch_(NextEpoch()) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    // Voices and clips belong to the backend that made them.
    for (AudioSource* s : sources_)
        s->voice = VoiceId{};
    // Null puts in the silent backend, so backend_ is never empty and its callers need no check.
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
    // The new number makes the handles held by clips stale, so each is uploaded again when next
    // played.
    epoch_ = NextEpoch();
}

ClipId AudioSystem::BackendClip(const AudioClip& clip) {
    // A matching epoch returns the stored handle, even an empty one from a failed upload, so a bad
    // file is not tried again on every play.
    if (clip.backendEpoch == epoch_) return clip.backendId;
    clip.backendId = ClipId{};
    clip.backendEpoch = epoch_; // a failure is told once, not on every play
    // A clip without a file is silent by design of the data and gives no warning.
    if (clip.file.empty()) return ClipId{};
    std::string err;
    clip.backendId = UploadSoundFile(*backend_, clip.file, &err);
    if (!err.empty()) engine_.LogWarning("clip \"" + clip.path + "\": " + err + "; it plays silence");
    return clip.backendId;
}

void AudioSystem::RegisterZone(AudioReverbZone* z) {
    if (std::find(zones_.begin(), zones_.end(), z) == zones_.end()) zones_.push_back(z);
}

void AudioSystem::UnregisterZone(AudioReverbZone* z) {
    zones_.erase(std::remove(zones_.begin(), zones_.end(), z), zones_.end());
}

std::vector<ReverbParams> AudioSystem::ReverbAt(const Vector3& listener) const {
    std::vector<ReverbParams> out;
    ReverbAt(listener, out);
    return out;
}

// Fills the caller's vector, so the per-frame call can reuse its storage.
void AudioSystem::ReverbAt(const Vector3& listener, std::vector<ReverbParams>& out) const {
    out.clear();
    for (const AudioReverbZone* z : zones_) {
        if (z->reverbPreset == AudioReverbPreset::Off) continue;
        float d = glm::length(z->transform().position() - listener);
        float lo = std::max(z->minDistance, 0.0f), hi = std::max(z->maxDistance, lo);
        // Full strength up to the inner distance, none from the outer one, linear between: with 10
        // and 30, a listener at 15 gets 0.75. The outer distance is never below the inner, and
        // when they are equal one of the first two cases applies, so nothing is divided by zero.
        float w = d <= lo ? 1.0f : d >= hi ? 0.0f : 1.0f - (d - lo) / (hi - lo);
        if (w > 0) out.push_back({static_cast<int>(z->reverbPreset), w});
    }
}

void AudioSystem::Register(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::Unregister(AudioSource* s) {
    // The voice must end before the source leaves the list, since FrameOutput updates only listed
    // sources.
    StopVoice(*s);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

int AudioSystem::AddObserver(Observer o) {
    // The token counts up and is not reused, so an old token cannot remove a newer observer.
    observers_.emplace_back(nextObserver_, std::move(o));
    return nextObserver_++;
}

void AudioSystem::RemoveObserver(int token) {
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [token](const auto& p) { return p.first == token; }),
                     observers_.end());
}

void AudioSystem::Notify(AudioEvent::Kind kind, const AudioSource& s, const AudioClip* clip, float volume,
                         const AudioEvent& extra) {
    Engine& e = engine_;
    if (!observers_.empty()) {
        // From extra only the restart and fade details survive; the other fields are filled in
        // here.
        AudioEvent ev = extra;
        ev.kind = kind;
        ev.frame = e.frameCount();
        ev.time = e.time();
        ev.object = s.gameObject().name;
        ev.clip = clip ? clip->name : "";
        ev.volume = volume;
        // Observers run inside a loop over observers_, so they must not add or remove observers
        // while being called.
        for (auto& [token, o] : observers_)
            o(ev);
    }
    if (e.tracing()) {
        // One-shots and plays stay one kind ("sound"), told apart by a field.
        const char* k = kind == AudioEvent::Kind::Play      ? "sound"
                        : kind == AudioEvent::Kind::OneShot ? "sound"
                        : kind == AudioEvent::Kind::Stop    ? "sound_stopped"
                                                            : "volume";
        std::vector<std::pair<std::string, std::string>> f{{"object", s.gameObject().name},
                                                           {"clip", clip ? clip->name : ""},
                                                           {"volume", FormatFloat(volume)}};
        if (kind == AudioEvent::Kind::OneShot) f.emplace_back("oneShot", "true");
        if (extra.restarted) f.emplace_back("restarted", "true");
        if (extra.fade == AudioEvent::Fade::Start) {
            f.emplace_back("fade", "start");
            f.emplace_back("from", FormatFloat(extra.from));
        } else if (extra.fade == AudioEvent::Fade::End) {
            f.emplace_back("fade", "end");
        }
        e.Emit(k, std::move(f));
    }
}

void AudioSystem::WatchMixer(AudioMixer& m) {
    Engine& e = engine_;
    for (auto& [name, value] : m.exposed) {
        ChangeWatch& w = m.watches[name];
        // Observed before tracing is checked, so the watch stays up to date while tracing is off
        // and does not report an old change once it is on.
        ChangeWatch::Report r = w.Observe(value, e.time());
        if (r == ChangeWatch::Report::None || !e.tracing()) continue;
        std::vector<std::pair<std::string, std::string>> f{
            {"mixer", m.name}, {"parameter", name}, {"value", FormatFloat(w.reported())}};
        if (r == ChangeWatch::Report::Start) {
            f.emplace_back("fade", "start");
            f.emplace_back("from", FormatFloat(w.from()));
        } else {
            f.emplace_back("fade", "end");
        }
        e.Emit("mixer", std::move(f));
    }
}

// Works out what a voice should sound like now. Volumes multiply: 0.5 through a group at -20 dB
// gives 0.05, and mute gives 0. Low-pass limits do not add up; the lowest of the default, the
// mixer's and an enabled filter's wins.
VoiceParams AudioSystem::ParamsOf(const AudioSource& s, float volume) const {
    VoiceParams p;
    p.position = s.transform().position();
    p.volume = s.mute ? 0.0f : volume;
    if (const AudioMixer* m = s.mixer.get()) p.volume *= m->GroupGain(s.mixerGroup);
    p.pitch = s.pitch;
    p.loop = s.loop;
    p.spatialBlend = s.spatialBlend;
    if (const AudioMixer* m = s.mixer.get()) p.lowpassHz = std::min(p.lowpassHz, m->lowpassCutoff);
    if (const auto* f = s.gameObject().GetComponent<AudioLowPassFilter>(); f && f->enabled())
        p.lowpassHz = std::min(p.lowpassHz, f->cutoffFrequency);
    return p;
}

void AudioSystem::StartVoice(AudioSource& s) {
    if (!s.clip) return;
    // If the clip has no handle, no voice starts, yet the source still counts as playing and ends
    // on time.
    if (ClipId id = BackendClip(*s.clip)) s.voice = backend_->Play(id, ParamsOf(s, s.volume), false);
}

void AudioSystem::StopVoice(AudioSource& s) {
    if (s.voice) backend_->Stop(s.voice);
    // Cleared after every stop, so stopping twice does not reach the backend again.
    s.voice = VoiceId{};
}

void AudioSystem::OneShot(AudioSource& s, const AudioClip& clip, float volume) {
    // Position, volume and filters are fixed at the moment of playing, as no later update follows.
    if (ClipId id = BackendClip(clip)) backend_->Play(id, ParamsOf(s, volume), true);
}

void AudioSystem::FrameOutput(float) {
    Engine& e = engine_;
    for (auto& w : TakeClipWarnings())
        e.LogWarning(w);
    // Sent to the background, the app's life (app_life.cpp) pauses the backend and resumes it on return.
    float dt = e.unscaledDeltaTime();
    // Without a main camera the listener stays where it last was and reverb is turned off.
    if (Camera* cam = Camera::main()) {
        const Transform& t = cam->transform();
        backend_->SetListener({t.position(), t.forward(), t.up()});
        ReverbAt(t.position(), reverb_);
    } else {
        reverb_.clear();
    }
    backend_->SetReverb(reverb_);
    frameMixers_.clear(); // each once, in the order of the sources that use them
    // Goes by index because an observer told of a fade may enable a source and so grow the list.
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        AudioSource* s = sources_[i];
        // Advancing first lets a finished source drop its voice, so the next line does not update
        // one that has ended.
        s->Advance(dt);
        if (s->voice) backend_->Update(s->voice, ParamsOf(*s, s->volume));
        // A fade is told where it starts and where it ends, not every frame.
        ChangeWatch::Report r = s->volumeWatch.Observe(s->volume, engine_.time());
        // The watch runs for silent sources too, but a fade is reported only while the source
        // plays.
        if (r != ChangeWatch::Report::None && s->isPlaying()) {
            AudioEvent fade{};
            fade.fade = r == ChangeWatch::Report::Start ? AudioEvent::Fade::Start : AudioEvent::Fade::End;
            fade.from = s->volumeWatch.from();
            Notify(AudioEvent::Kind::Volume, *s, s->clip.get(), s->volume, fade);
        }
        if (AudioMixer* m = s->mixer.get();
            m && std::find(frameMixers_.begin(), frameMixers_.end(), m) == frameMixers_.end())
            frameMixers_.push_back(m);
    }
    // Done after the sources, so a mixer shared by many is observed once a frame.
    for (AudioMixer* m : frameMixers_)
        WatchMixer(*m);
    // This is unscaled time, as for the sources' clocks, so sound keeps its pace when game time is
    // slowed.
    backend_->EndFrame(dt);
}

} // namespace kestrin
