#pragma once
// What the audio facility asks of a sound backend (OpenAL Soft in the game). The facility keeps the
// components' state; the backend only makes it audible. It is handed decoded samples, never a file: the
// engine layer opens and decodes sound files (platform/sound_decode.h). Plain types only.
#include "platform/types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestrin {

using ClipId = Id<struct ClipTag>;
using VoiceId = Id<struct VoiceTag>;

// How one source sounds this frame.
struct VoiceParams {
    Vector3 position{0};
    float volume = 1; // the source's volume times its mixer group's gain
    float pitch = 1;
    bool loop = false;
    float spatialBlend = 0; // 0: 2D (music, interface), 1: positioned in the world
    float minDistance = 1, maxDistance = 500;
    float lowpassHz = 22000; // the lowest of the source's filter and its group's low-pass; 22000: open
};

struct ListenerParams {
    Vector3 position{0};
    Vector3 forward{0, 0, 1};
    Vector3 up{0, 1, 0};
};

// One reverb environment by its index in the preset table, weighted by the listener's distance.
struct ReverbParams {
    int preset = 0;
    float weight = 0;
};

// How a clip's samples are laid out: interleaved, one or two channels.
enum class SampleFormat { Int16 };

// A long clip's decoded samples, read a stretch at a time while it plays.
class SoundStream {
  public:
    virtual ~SoundStream() = default;
    // Up to `frames` further frames into out (replacing what it held), channels() samples each; the number
    // read, 0 at the end.
    virtual std::size_t Read(std::size_t frames, std::vector<std::int16_t>& out) = 0;
    // Back to the first frame, for a stream that loops.
    virtual bool Rewind() = 0;
};

// A long clip as the engine layer hands it over: each playback reads a stream of its own, from the start.
class SoundStreamSource {
  public:
    virtual ~SoundStreamSource() = default;
    virtual SampleFormat format() const = 0;
    virtual int channels() const = 0; // 1 or 2
    virtual int sampleRate() const = 0;
    virtual double seconds() const = 0;
    // Null with "<where>: why" in error when the samples cannot be had (a file changed since it was checked).
    virtual std::unique_ptr<SoundStream> Open(std::string* error) const = 0;
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;
    // False when nothing it is given is heard (no device, or a backend that plays nothing): the engine then
    // decodes no clip for it.
    virtual bool Audible() const = 0;
    // A short clip's samples, interleaved, `channels` (1 or 2) to a frame; 0 with the reason in error when
    // the backend refuses them.
    virtual ClipId UploadClip(SampleFormat format, int sampleRate, int channels,
                              const std::vector<std::int16_t>& samples, std::string* error) = 0;
    // A long clip, streamed while it plays; 0 when it cannot be played.
    virtual ClipId UploadStream(std::shared_ptr<const SoundStreamSource> source) = 0;
    virtual float ClipLength(ClipId clip) const = 0;
    // A voice for a source's own playback, or for an overlapping one-shot (which the backend ends itself).
    virtual VoiceId Play(ClipId clip, const VoiceParams& p, bool oneShot) = 0;
    virtual void Update(VoiceId voice, const VoiceParams& p) = 0;
    virtual void Stop(VoiceId voice) = 0;
    virtual bool IsPlaying(VoiceId voice) const = 0;
    virtual void SetListener(const ListenerParams& l) = 0;
    virtual void SetReverb(const std::vector<ReverbParams>& zones) = 0;
    // The app in the background: nothing sounds until resumed.
    virtual void SetPaused(bool paused) = 0;
    // The frame's state is complete; a loopback backend renders dt seconds of samples here.
    virtual void EndFrame(float dt) = 0;
};

// Plays nothing: headless runs and most tests.
class NullAudioBackend final : public AudioBackend {
  public:
    bool Audible() const override { return false; }
    ClipId UploadClip(SampleFormat, int, int, const std::vector<std::int16_t>&, std::string*) override {
        return ClipId{};
    }
    ClipId UploadStream(std::shared_ptr<const SoundStreamSource>) override { return ClipId{}; }
    float ClipLength(ClipId) const override { return 0; }
    VoiceId Play(ClipId, const VoiceParams&, bool) override { return VoiceId{}; }
    void Update(VoiceId, const VoiceParams&) override {}
    void Stop(VoiceId) override {}
    bool IsPlaying(VoiceId) const override { return false; }
    void SetListener(const ListenerParams&) override {}
    void SetReverb(const std::vector<ReverbParams>&) override {}
    void SetPaused(bool) override {}
    void EndFrame(float) override {}
};

} // namespace kestrin
