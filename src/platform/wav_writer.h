#pragma once
// A 16-bit stereo WAV file written as samples arrive: the loopback mix of --audio-out. The engine layer owns
// the file; the sound backend only hands over each frame's samples.
#include <cstddef>
#include <string>

namespace kestrin {

class WavWriter {
  public:
    WavWriter(const std::string& path, int sampleRate);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    bool ok() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }
    void Write(const float* samples, std::size_t frames);
    void Close();

  private:
    void* file_ = nullptr;
    std::string error_;
};

} // namespace kestrin
