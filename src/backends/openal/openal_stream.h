#pragma once
// A long clip played from a stream the engine layer opened: a few buffers queued on the voice's source,
// each refilled with the next stretch as it is played, back to the start for a loop.
#include "backends/openal/openal_device.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kestrin::openal {

inline constexpr int kStreamBuffers = 4;
inline constexpr int kStreamFrames = 8192;

class Stream {
  public:
    // Opens a stream of the clip and queues its first stretches on `source`; null, with the reason told
    // through log, when the samples cannot be had.
    static std::unique_ptr<Stream> Start(const SoundStreamSource& clip, ALuint source, bool loop,
                                         const std::function<void(const std::string&)>& log);
    // The source has let go of the buffers (AL_BUFFER 0) before this.
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    void SetLoop(bool loop) { loop_ = loop; }
    bool ended() const { return ended_; }
    // Refills the buffers the source has played, and restarts a source that ran dry.
    void Pump(ALuint source);

  private:
    Stream() = default;
    bool Fill(ALuint buffer);

    std::unique_ptr<SoundStream> samples_;
    int channels_ = 1, rate_ = 44100;
    ALuint buffers_[kStreamBuffers] = {};
    bool loop_ = false, ended_ = false;
    std::vector<std::int16_t> scratch_, chunk_;
};

} // namespace kestrin::openal
