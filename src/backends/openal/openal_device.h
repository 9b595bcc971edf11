#pragma once
// The OpenAL device and context: the sound card, or the loopback device that renders exactly the samples of
// each frame through the master limiter; and the EFX entry points when the device has them.
#include "backends/openal/openal_audio.h"
#include "platform/master_limiter.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrin::openal {

inline constexpr int kMaxSends = 4;

// The world is left-handed (+Z forward), OpenAL right-handed (-Z forward).
inline void ToAl(const Vector3& v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

inline ALenum FormatFor(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

struct Efx {
    LPALGENEFFECTS GenEffects = nullptr;
    LPALDELETEEFFECTS DeleteEffects = nullptr;
    LPALEFFECTI Effecti = nullptr;
    LPALEFFECTF Effectf = nullptr;
    LPALEFFECTFV Effectfv = nullptr;
    LPALGENFILTERS GenFilters = nullptr;
    LPALDELETEFILTERS DeleteFilters = nullptr;
    LPALFILTERI Filteri = nullptr;
    LPALFILTERF Filterf = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS GenSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS DeleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI Sloti = nullptr;
    LPALAUXILIARYEFFECTSLOTF Slotf = nullptr;

    template <typename F> static bool Get(F& f, const char* name) {
        f = reinterpret_cast<F>(alGetProcAddress(name));
        return f != nullptr;
    }
    bool Load() {
        return Get(GenEffects, "alGenEffects") && Get(DeleteEffects, "alDeleteEffects") &&
               Get(Effecti, "alEffecti") && Get(Effectf, "alEffectf") && Get(Effectfv, "alEffectfv") &&
               Get(GenFilters, "alGenFilters") && Get(DeleteFilters, "alDeleteFilters") &&
               Get(Filteri, "alFilteri") && Get(Filterf, "alFilterf") &&
               Get(GenSlots, "alGenAuxiliaryEffectSlots") &&
               Get(DeleteSlots, "alDeleteAuxiliaryEffectSlots") && Get(Sloti, "alAuxiliaryEffectSloti") &&
               Get(Slotf, "alAuxiliaryEffectSlotf");
    }
};

class Device {
  public:
    // Opens what config asks for; without it, context() is null and the reason was told through config.log.
    // With EFX, `sends` auxiliary sends are asked for and their slots and effects made.
    void Open(OpenALConfig& config);
    // The slots and effects must be gone (Reverb::Delete) before the context.
    void Close();
    void Use() const {
        if (context_ && alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    ALCcontext* context() const { return context_; }
    bool loopback() const { return loopback_; }
    int rate() const { return rate_; }
    bool efxOn() const { return efxOn_; }
    bool eaxReverb() const { return eaxReverb_; }
    const Efx& efx() const { return efx_; }
    int sends() const { return sends_; }
    const ALuint* effects() const { return effects_; }
    const ALuint* slots() const { return slots_; }

    // The device's own pause, when it has one; false when each source must be paused instead.
    bool PauseDevice(bool paused);
    // Loopback: renders up to `elapsed` seconds since the start (silence while paused) and hands the samples
    // to config.sink.
    void Render(double elapsed, bool paused, const OpenALConfig& config);

  private:
    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    int rate_ = 44100;
    LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;
    std::unique_ptr<MasterLimiter> limiter_;
    LPALCDEVICEPAUSESOFT pauseDevice_ = nullptr;
    LPALCDEVICERESUMESOFT resumeDevice_ = nullptr;
    Efx efx_;
    bool efxOn_ = false, eaxReverb_ = false;
    int sends_ = 0;
    ALuint effects_[kMaxSends] = {}, slots_[kMaxSends] = {};
    std::int64_t rendered_ = 0;
    std::vector<float> frame_;
};

} // namespace kestrin::openal
