#include "platform/audio.h"

#include "platform/render.h"

#include <algorithm>

namespace kestrin {

KESTRIN_DESCRIBE(AudioSource, "",
                 ({KFIELD(AudioSource, clip), KFIELD(AudioSource, volume), KFIELD(AudioSource, pitch),
                   KFIELD(AudioSource, loop), KFIELD(AudioSource, playOnAwake), KFIELD(AudioSource, mute),
                   KFIELD(AudioSource, spatialBlend), KFIELD(AudioSource, mixer),
                   KFIELD(AudioSource, mixerGroup)}),
                 ({KOP(AudioSource, Play), KOP(AudioSource, Stop)}))
KESTRIN_DESCRIBE(AudioLowPassFilter, "",
                 ({KFIELD(AudioLowPassFilter, cutoffFrequency),
                   KFIELD(AudioLowPassFilter, lowpassResonanceQ)}),
                 ({}))
KESTRIN_DESCRIBE(AudioReverbZone, "",
                 ({KFIELD(AudioReverbZone, reverbPreset), KFIELD(AudioReverbZone, minDistance),
                   KFIELD(AudioReverbZone, maxDistance)}),
                 ({}))

bool AudioMixer::SetFloat(const std::string& param, float value) {
    auto it = exposed.find(param);
    if (it == exposed.end()) return false;
    it->second = value;
    if (param == "LowpassInterior") lowpassCutoff = value;
    return true;
}

bool AudioMixer::GetFloat(const std::string& param, float& value) const {
    auto it = exposed.find(param);
    if (it == exposed.end()) return false;
    value = it->second;
    return true;
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) return; // a disabled source plays nothing
    AudioSystem& a = Engine::Get().audio();
    a.Register(this);
    AudioEvent how{};
    how.restarted = playing_;
    if (playing_) a.StopVoice(*this); // a play restarts
    playing_ = clip.get() != nullptr;
    position_ = 0;
    if (playing_) {
        a.StartVoice(*this);
        a.Notify(AudioEvent::Kind::Play, *this, clip.get(), volume, how);
    }
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    position_ = 0;
    AudioSystem& a = Engine::Get().audio();
    a.StopVoice(*this);
    a.Notify(AudioEvent::Kind::Stop, *this, clip.get(), volume);
}

void AudioSource::Pause() {
    playing_ = false;
    Engine::Get().audio().StopVoice(*this);
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return; // a disabled source plays nothing
    AudioSystem& a = Engine::Get().audio();
    a.OneShot(*this, *c, volume * volumeScale);
    a.Notify(AudioEvent::Kind::OneShot, *this, c.get(), volume * volumeScale);
}

void AudioSource::OnEnable() {
    Engine::Get().audio().Register(this);
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDestroy() { Engine::Get().audio().Unregister(this); }

void AudioSource::OnDisable() {
    Stop();
    Engine::Get().audio().Unregister(this);
}

void AudioSource::Advance(float dt) {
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
    if (e.tracing())
        e.Emit("reverb", {{"object", gameObject().name},
                          {"preset", EnumTableOf<AudioReverbPreset>()[static_cast<int>(reverbPreset)].name}});
}

AudioSystem::AudioSystem() : backend_(std::make_unique<NullAudioBackend>()) {}
AudioSystem::~AudioSystem() = default;

void AudioSystem::SetBackend(std::unique_ptr<AudioBackend> backend) {
    backend_ = backend ? std::move(backend) : std::make_unique<NullAudioBackend>();
}

void AudioSystem::Register(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::Unregister(AudioSource* s) {
    StopVoice(*s);
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

int AudioSystem::AddObserver(Observer o) {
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
    Engine& e = Engine::Get();
    if (!observers_.empty()) {
        AudioEvent ev = extra;
        ev.kind = kind;
        ev.frame = e.frameCount();
        ev.time = e.time();
        ev.object = s.gameObject().name;
        ev.clip = clip ? clip->name : "";
        ev.volume = volume;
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
    Engine& e = Engine::Get();
    for (auto& [name, value] : m.exposed) {
        ChangeWatch& w = m.watches[name];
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

VoiceParams AudioSystem::ParamsOf(const AudioSource& s, float volume) const {
    VoiceParams p;
    p.position = s.transform().position();
    p.volume = s.mute ? 0.0f : volume;
    p.pitch = s.pitch;
    p.loop = s.loop;
    p.spatialBlend = s.spatialBlend;
    if (const AudioMixer* m = s.mixer.get()) p.lowpassHz = std::min(p.lowpassHz, m->lowpassCutoff);
    if (const auto* f = s.gameObject().GetComponent<AudioLowPassFilter>(); f && f->enabled())
        p.lowpassHz = std::min(p.lowpassHz, f->cutoffFrequency);
    return p;
}

void AudioSystem::StartVoice(AudioSource& s) {
    if (!s.clip || !s.clip->backendId) return;
    s.voice = backend_->Play(s.clip->backendId, ParamsOf(s, s.volume), false);
}

void AudioSystem::StopVoice(AudioSource& s) {
    if (s.voice) backend_->Stop(s.voice);
    s.voice = VoiceId{};
}

void AudioSystem::OneShot(AudioSource& s, const AudioClip& clip, float volume) {
    if (clip.backendId) backend_->Play(clip.backendId, ParamsOf(s, volume), true);
}

void AudioSystem::FrameOutput(float) {
    float dt = Engine::Get().unscaledDeltaTime();
    if (Camera* cam = Camera::main()) {
        const Transform& t = cam->transform();
        backend_->SetListener({t.position(), t.forward(), t.up()});
    }
    frameMixers_.clear(); // each once, in the order of the sources that use them
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        AudioSource* s = sources_[i];
        s->Advance(dt);
        if (s->voice) backend_->Update(s->voice, ParamsOf(*s, s->volume));
        // A fade is told where it starts and where it ends, not every frame.
        ChangeWatch::Report r = s->volumeWatch.Observe(s->volume, Engine::Get().time());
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
    for (AudioMixer* m : frameMixers_)
        WatchMixer(*m);
    backend_->EndFrame(dt);
}

} // namespace kestrin
