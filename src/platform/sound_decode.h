#pragma once
// Sound files decoded into plain data for a sound backend: a short clip's samples whole, a long one (music)
// read a stretch at a time while it plays. What a file declares (channels, sample rate, length) is checked
// before anything is allocated for it, and a clip decoded whole is held to a budget of decoded bytes.
#include "platform/audio_backend.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {

struct SoundLimits {
    std::uint64_t maxFileBytes = 64u << 20;
    std::uint64_t maxDecodedBytes = 64u << 20; // a clip decoded whole, as 16-bit samples
    int maxChannels = 8;                       // 7.1 at most; more are folded to one like any above two
    int maxSampleRate = 384000;
};

// Sounds longer than this are streamed from their files instead of sitting decoded in memory.
inline constexpr double kStreamAboveSeconds = 10.0;

// What a sound file declares, as checked against the limits.
struct SoundFormat {
    int channels = 0; // in the file
    int sampleRate = 0;
    std::int64_t frames = 0;
    // What a backend is given: two channels stay two, one or more than two become one.
    int outputChannels() const { return channels == 2 ? 2 : 1; }
    double seconds() const { return sampleRate > 0 ? static_cast<double>(frames) / sampleRate : 0; }
    bool streamed() const { return seconds() > kStreamAboveSeconds; }
    // The whole sound as 16-bit samples of outputChannels(); saturates rather than wrapping.
    std::uint64_t decodedBytes() const;
};

// A clip's samples as a backend takes them: interleaved 16-bit, one or two channels.
struct DecodedSound {
    int channels = 1;
    int sampleRate = 0;
    std::vector<std::int16_t> samples;
    std::size_t frames() const {
        return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0;
    }
};

// An open sound file; a long clip's stream as a backend reads it.
class SoundReader final : public SoundStream {
  public:
    // Null, with "<file>: why" in error, when the file is not a regular file within the size limit, cannot be
    // read as sound, or declares what the limits refuse (too many channels, a sample rate out of range, no
    // samples, a length it does not know, more decoded bytes than the budget for a clip decoded whole).
    static std::unique_ptr<SoundReader> Open(const std::string& file, std::string* error,
                                             const SoundLimits& limits = {});
    ~SoundReader() override;
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    const SoundFormat& format() const { return format_; }
    const std::string& file() const { return file_; }
    // Up to `frames` further frames into out (replacing what it held), outputChannels() samples each; the
    // number read, 0 at the end.
    std::size_t Read(std::size_t frames, std::vector<std::int16_t>& out) override;
    // Back to the first frame, for a stream that loops.
    bool Rewind() override;

  private:
    SoundReader() = default;
    void* handle_ = nullptr;
    std::string file_;
    SoundFormat format_;
    std::vector<std::int16_t> wide_; // frames of more than two channels before they are folded
};

// Decodes a whole clip within the budget, stopping at the end of the samples actually there (a file may
// claim more). False with "<file>: why" in error.
bool DecodeSound(SoundReader& reader, DecodedSound& out, std::string* error, const SoundLimits& limits = {});

// A long clip's file, opened again under the same checks for each playback, so that voices playing it at once
// each read from where they are.
class SoundFileSource final : public SoundStreamSource {
  public:
    SoundFileSource(std::string file, const SoundFormat& format) : file_(std::move(file)), format_(format) {}
    SampleFormat format() const override { return SampleFormat::Int16; }
    int channels() const override { return format_.outputChannels(); }
    int sampleRate() const override { return format_.sampleRate; }
    double seconds() const override { return format_.seconds(); }
    std::unique_ptr<SoundStream> Open(std::string* error) const override {
        return SoundReader::Open(file_, error);
    }

  private:
    std::string file_;
    SoundFormat format_;
};

// A sound file handed to a backend as data: a short clip decoded whole into samples, a long one as a stream
// source. 0 with "<file>: why" in error when the file or its samples cannot be used; a backend that plays
// nothing is given nothing, and no file is opened for it.
ClipId UploadSoundFile(AudioBackend& backend, const std::string& file, std::string* error);

} // namespace kestrin
