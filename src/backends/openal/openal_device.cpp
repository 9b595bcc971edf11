#include "backends/openal/openal_device.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <dlfcn.h>

namespace kestrin::openal {

namespace {

void SayNothing(const char*, int, const char*, int, const char*, ...) {}

// OpenAL Soft and the ALSA library it loads write their own lines to standard error, nine of them on a
// machine without a sound card; the game says the one that matters in its own words. Both are set before
// the first OpenAL call reads them: OpenAL's level from its environment (a developer's own setting stays),
// ALSA's through its error handler in the same copy of the library that OpenAL opens later, which stays
// loaded for that reason.
void QuietSoundLibraries() {
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    static void* alsa = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(SayNothing);
}

} // namespace

void Device::Open(OpenALConfig& config) {
    QuietSoundLibraries();
    loopback_ = config.output == OpenALConfig::Output::Loopback;
    if (loopback_) {
        auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples_ =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        if (!open || !renderSamples_ || !supported) {
            config.log("OpenAL has no loopback device here: the mix plays nothing");
            return;
        }
        device_ = open(nullptr);
        if (device_ && !supported(device_, config.sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(device_);
            device_ = nullptr;
        }
        rate_ = config.sampleRate;
        // The mix keeps its headroom: sample peaks at most -2 dBFS, so that the true peak between
        // samples stays under -1 dBFS; 1.5 ms of lookahead, 80 ms to let go.
        limiter_ = std::make_unique<MasterLimiter>(-2.0f, std::max(1, rate_ * 3 / 2000), 0.08f, rate_);
    } else {
        device_ = alcOpenDevice(nullptr);
    }
    if (!device_) {
        config.log(loopback_ ? "the OpenAL loopback device cannot be opened: the mix plays nothing"
                             : "no sound device: the game plays without sound");
        return;
    }
    bool efx = alcIsExtensionPresent(device_, "ALC_EXT_EFX") == ALC_TRUE;
    std::vector<ALCint> attrs;
    if (loopback_)
        attrs.insert(attrs.end(), {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                   ALC_FLOAT_SOFT, ALC_FREQUENCY, rate_, ALC_HRTF_SOFT, ALC_FALSE,
                                   // Loud moments are held under full scale instead of clipping.
                                   ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE});
    if (efx) attrs.insert(attrs.end(), {ALC_MAX_AUXILIARY_SENDS, kMaxSends});
    attrs.push_back(0);
    context_ = alcCreateContext(device_, attrs.data());
    if (!context_) {
        config.log("OpenAL refused a context: the game plays without sound");
        alcCloseDevice(device_);
        device_ = nullptr;
        return;
    }
    alcMakeContextCurrent(context_);
    if (!loopback_) alcGetIntegerv(device_, ALC_FREQUENCY, 1, &rate_);
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alDopplerFactor(0.0f);
    pauseDevice_ = reinterpret_cast<LPALCDEVICEPAUSESOFT>(alcGetProcAddress(device_, "alcDevicePauseSOFT"));
    resumeDevice_ =
        reinterpret_cast<LPALCDEVICERESUMESOFT>(alcGetProcAddress(device_, "alcDeviceResumeSOFT"));
    if (efx && efx_.Load()) {
        ALCint sends = 0;
        alcGetIntegerv(device_, ALC_MAX_AUXILIARY_SENDS, 1, &sends);
        sends_ = std::clamp(sends, 0, kMaxSends);
        alGetError();
        efx_.GenEffects(sends_, effects_);
        efx_.GenSlots(sends_, slots_);
        for (int s = 0; s < sends_; ++s)
            efx_.Slotf(slots_[s], AL_EFFECTSLOT_GAIN, 0.0f);
        eaxReverb_ = alGetEnumValue("AL_EFFECT_EAXREVERB") != 0;
        efxOn_ = alGetError() == AL_NO_ERROR;
    }
    if (!efxOn_) config.log("the sound device has no EFX: low-pass filters and reverb zones are off");
}

void Device::Close() {
    if (!context_) {
        if (device_) alcCloseDevice(device_);
        return;
    }
    Use();
    if (efxOn_) {
        efx_.DeleteSlots(sends_, slots_);
        efx_.DeleteEffects(sends_, effects_);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
}

bool Device::PauseDevice(bool paused) {
    if (!pauseDevice_ || !resumeDevice_) return false;
    (paused ? pauseDevice_ : resumeDevice_)(device_);
    return true;
}

void Device::Render(double elapsed, bool paused, const OpenALConfig& config) {
    auto target = static_cast<std::int64_t>(std::llround(elapsed * rate_));
    std::int64_t n = target - rendered_;
    if (n <= 0) return;
    frame_.assign(static_cast<std::size_t>(n * 2), 0.0f);
    if (!paused) renderSamples_(device_, frame_.data(), static_cast<ALCsizei>(n));
    if (limiter_) limiter_->Process(frame_.data(), static_cast<std::size_t>(n));
    rendered_ = target;
    if (config.sink) config.sink(frame_.data(), static_cast<std::size_t>(n));
}

} // namespace kestrin::openal
