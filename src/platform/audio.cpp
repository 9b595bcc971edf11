#include "platform/audio.h"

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
    Engine& e = Engine::Get();
    e.audio().Register(this);
    playing_ = clip.get() != nullptr;
    position_ = 0;
    if (playing_) e.audio().Record(AudioEvent::Kind::Play, *this, clip.get(), volume);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    position_ = 0;
    Engine::Get().audio().Record(AudioEvent::Kind::Stop, *this, clip.get(), volume);
}

void AudioSource::Pause() { playing_ = false; }

void AudioSource::PlayOneShot(const Asset<AudioClip>& c, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return; // a disabled source plays nothing
    Engine::Get().audio().Record(AudioEvent::Kind::OneShot, *this, c.get(), volume * volumeScale);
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

void AudioSystem::Register(AudioSource* s) {
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioSystem::Unregister(AudioSource* s) {
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
}

void AudioSystem::Record(AudioEvent::Kind kind, const AudioSource& s, const AudioClip* clip, float volume) {
    Engine& e = Engine::Get();
    if (recording)
        events_.push_back(
            {kind, e.frameCount(), e.time(), s.gameObject().name, clip ? clip->name : "", volume});
    if (e.tracing()) {
        const char* k = kind == AudioEvent::Kind::Play      ? "sound"
                        : kind == AudioEvent::Kind::OneShot ? "sound"
                        : kind == AudioEvent::Kind::Stop    ? "sound_stopped"
                                                            : "volume";
        e.Emit(k, {{"object", s.gameObject().name},
                   {"clip", clip ? clip->name : ""},
                   {"volume", FormatFloat(volume)}});
    }
}

std::size_t AudioSystem::CountEvents(AudioEvent::Kind kind, const std::string& clip) const {
    std::size_t n = 0;
    for (auto& e : events_)
        if (e.kind == kind && (clip.empty() || e.clip == clip)) ++n;
    return n;
}

void AudioSystem::FrameOutput(float) {
    float dt = Engine::Get().unscaledDeltaTime();
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        AudioSource* s = sources_[i];
        s->Advance(dt);
        if (s->lastOutputVolume != s->volume) {
            if (s->lastOutputVolume >= 0 && s->isPlaying())
                Record(AudioEvent::Kind::Volume, *s, s->clip.get(), s->volume);
            s->lastOutputVolume = s->volume;
        }
    }
}

} // namespace kestrin
