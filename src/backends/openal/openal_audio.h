#pragma once
// Sound on OpenAL Soft: a pool of voices, EFX low-pass filters and reverb slots, clips handed over as decoded
// samples (long ones as streams the engine layer reads), either on the sound device or rendered through the
// loopback device, exactly one frame of samples per frame. It opens no file: the engine layer does.
#include "platform/audio_backend.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace kestrin {

struct OpenALConfig {
    enum class Output { Device, Loopback } output = Output::Device;
    int sampleRate = 44100; // loopback only; the device picks its own
    int maxVoices = 64;
    // Told once each of what the machine cannot do (no device, no EFX) and of streams that cannot be read.
    std::function<void(const std::string&)> log;
    // Loopback: each frame's interleaved stereo samples, as rendered.
    std::function<void(const float* samples, std::size_t frames)> sink;
};

class OpenALAudio : public AudioBackend {
  public:
    virtual bool hasDevice() const = 0;
    virtual bool hasEfx() const = 0;
    virtual int sampleRate() const = 0;
    virtual int voicesInUse() const = 0;
};

// Never null: without a device the backend plays nothing and says so once through config.log.
std::unique_ptr<OpenALAudio> MakeOpenALAudio(OpenALConfig config);

} // namespace kestrin
