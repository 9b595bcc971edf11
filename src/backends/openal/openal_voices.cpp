/*
 * Hands out OpenAL sources to sounds and keeps each source's settings in step with its parameters.
 * Take finds a voice through Free, IdOf turns it into an id to keep, and Of leads back from that
 * id to the voice while it is still the same sound. Apply writes the settings and records the
 * loudness by which Free later picks a victim. Release ends a sound but leaves its source and
 * filter in the pool.
 */
#include "backends/openal/openal_voices.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace kestrin::openal {

namespace {

// The EFX low-pass is a high shelf at 5 kHz; a cutoff becomes the gain there of a two-pole low-pass.
float GainHfFor(float cutoffHz) {
    // A cutoff of 5000 gives r = 1 and a gain of 0.71; 2500 gives r = 2 and 0.24. The floor of 10
    // keeps a zero cutoff from dividing by zero.
    if (cutoffHz >= 22000.0f) return 1.0f;
    float r = 5000.0f / std::max(cutoffHz, 10.0f);
    return 1.0f / std::sqrt(1.0f + r * r * r * r);
}

} // namespace

void Voices::Close(const Device& d) {
    for (auto& v : voices_) {
        Release(v);
        alDeleteSources(1, &v.source);
        if (v.filter) d.efx().DeleteFilters(1, &v.filter);
    }
    voices_.clear();
}

// The pointer goes into voices_, which may move when a later Take grows the pool; the id from IdOf
// outlasts that.
Voice* Voices::Take(const Device& d, bool oneShot) {
    bool none = false;
    std::size_t i = Free(d, none);
    if (none) return nullptr;
    Voice& v = voices_[i];
    v.busy = true;
    v.oneShot = oneShot;
    v.started = ++playCounter_;
    // No real cutoff is near -1, so the first Apply sets and attaches the filter.
    v.lowpassHz = -1;
    return &v;
}

std::size_t Voices::Free(const Device& d, bool& none) {
    for (std::size_t i = 0; i < voices_.size(); ++i)
        if (!voices_[i].busy || !Sounding(voices_[i])) {
            Release(voices_[i]);
            return i;
        }
    if (static_cast<int>(voices_.size()) < maxVoices_) {
        Voice v;
        // Clears any earlier error, so the check below speaks for alGenSources alone.
        alGetError();
        alGenSources(1, &v.source);
        if (alGetError() == AL_NO_ERROR) {
            if (d.efxOn()) d.efx().GenFilters(1, &v.filter);
            if (v.filter) d.efx().Filteri(v.filter, AL_FILTER_TYPE, AL_FILTER_LOWPASS);
            voices_.push_back(std::move(v));
            return voices_.size() - 1;
        }
        maxVoices_ = static_cast<int>(voices_.size()); // the device's own limit
        if (voices_.empty()) {
            none = true;
            return 0;
        }
    }
    std::size_t victim = 0;
    // Tuples compare left to right: a one-shot at loudness 0.9 goes before another voice at 0.1.
    auto rank = [](const Voice& v) { return std::make_tuple(v.oneShot ? 0 : 1, v.loudness, v.started); };
    for (std::size_t i = 1; i < voices_.size(); ++i)
        if (rank(voices_[i]) < rank(voices_[victim])) victim = i;
    Release(voices_[victim]);
    return victim;
}

// The low 8 bits hold the index plus one, the rest the generation: the first voice in generation 1
// is 0x101, and 0 is no voice. This has room for 255 voices.
VoiceId Voices::IdOf(const Voice& v) const {
    auto i = static_cast<std::uint32_t>(&v - voices_.data());
    return VoiceId{(v.generation << 8) | (i + 1)};
}

Voice* Voices::Of(VoiceId id) {
    std::uint32_t i = (id.value & 0xffu);
    if (i == 0 || i > voices_.size()) return nullptr;
    Voice& v = voices_[i - 1];
    return v.busy && v.generation == (id.value >> 8) ? &v : nullptr;
}

// A voice taken but not yet playing counts as finished unless it has a live stream, so the next
// Take may reuse it.
bool Voices::Sounding(const Voice& v) const {
    if (!v.busy) return false;
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING || state == AL_PAUSED) return true;
    return v.stream && !v.stream->ended(); // a stream that ran dry restarts in Pump
}

// The order matters: a playing source will not give up its buffers, and the stream can delete them
// only once they are detached. The new generation makes ids already given out stale; it wraps
// within 24 bits and skips 0.
void Voices::Release(Voice& v) {
    if (!v.busy) return;
    alSourceStop(v.source);
    alSourcei(v.source, AL_BUFFER, 0);
    v.stream.reset();
    v.busy = false;
    v.generation = (v.generation + 1) & 0xffffffu;
    if (v.generation == 0) v.generation = 1;
}

void Voices::Apply(const Device& d, Voice& v, const VoiceParams& p, const Vector3& listener) {
    ALuint s = v.source;
    float gain = std::max(p.volume, 0.0f);
    alSourcef(s, AL_GAIN, gain);
    alSourcef(s, AL_PITCH, std::clamp(p.pitch, 0.01f, 8.0f));
    // A stream loops by rewinding its samples; AL_LOOPING would repeat the queued buffers instead.
    if (v.stream)
        v.stream->SetLoop(p.loop);
    else
        alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
    float att = 1;
    if (p.spatialBlend <= 0) {
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(s, AL_POSITION, 0, 0, 0);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0);
    } else {
        float pos[3];
        ToAl(p.position, pos);
        // Keeps far at or above ref, as std::clamp below requires.
        float ref = std::max(p.minDistance, 0.01f), far = std::max(p.maxDistance, ref);
        float rolloff = std::min(p.spatialBlend, 1.0f);
        alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(s, AL_POSITION, pos);
        alSourcef(s, AL_REFERENCE_DISTANCE, ref);
        alSourcef(s, AL_MAX_DISTANCE, far);
        alSourcef(s, AL_ROLLOFF_FACTOR, rolloff);
        float dist = std::clamp(glm::length(p.position - listener), ref, far);
        // Inverse distance falloff: ref 1, rolloff 1 and distance 4 give 0.25, so a volume of 0.8
        // ranks as 0.2.
        att = ref / (ref + rolloff * (dist - ref));
    }
    v.loudness = gain * att;
    // Compared with the cutoff last written, so a slow drift still gets through once it adds up to
    // more than half a hertz.
    if (d.efxOn() && v.filter && std::fabs(p.lowpassHz - v.lowpassHz) > 0.5f) {
        const Efx& efx = d.efx();
        v.lowpassHz = p.lowpassHz;
        efx.Filterf(v.filter, AL_LOWPASS_GAIN, 1.0f);
        efx.Filterf(v.filter, AL_LOWPASS_GAINHF, GainHfFor(p.lowpassHz));
        // A source copies a filter's settings when it is attached, so every change attaches it again.
        alSourcei(s, AL_DIRECT_FILTER, static_cast<ALint>(v.filter));
        // Send k feeds slot k through the same filter, so a muffled sound is muffled in the reverb
        // too.
        for (int k = 0; k < d.sends(); ++k)
            alSource3i(s, AL_AUXILIARY_SEND_FILTER, static_cast<ALint>(d.slots()[k]), k,
                       static_cast<ALint>(v.filter));
    }
}

// Counts finished voices too, until something releases them.
int Voices::inUse() const {
    int n = 0;
    for (auto& v : voices_)
        n += v.busy ? 1 : 0;
    return n;
}

} // namespace kestrin::openal
