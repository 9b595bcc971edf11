/*
 * Opens sound files through libsndfile, holds their size and declared format to limits, and turns
 * their samples into 16-bit data of one or two channels. Open makes a reader whose position moves
 * on with each Read. DecodeSound drains a reader into memory, while UploadSoundFile picks by
 * length between that and a source that reopens the file for each playback.
 */
#include "platform/sound_decode.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrin {

namespace {

// Frames read per call: bounds the buffer of a file with many channels whatever length it claims.
constexpr std::size_t kReadFrames = 65536;

// SoundReader keeps this as a void*, so its destructor has to cast back to this type for the file
// to be closed.
struct Handle {
    SNDFILE* sf = nullptr;
    ~Handle() {
        if (sf) sf_close(sf);
    }
};

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Returns false so that a caller can report and fail in one statement; a null error drops the
// message.
bool Refuse(std::string* error, const std::string& file, const std::string& why) {
    if (error) *error = file + ": " + why;
    return false;
}

} // namespace

// Ten seconds of stereo at 48000 Hz are 480000 frames of 4 bytes, 1920000 in all; with six
// channels, folded to one, it is 960000. perFrame is 2 or 4, so the division below never meets
// zero.
std::uint64_t SoundFormat::decodedBytes() const {
    if (frames <= 0) return 0;
    const std::uint64_t perFrame = static_cast<std::uint64_t>(outputChannels()) * sizeof(std::int16_t);
    const std::uint64_t n = static_cast<std::uint64_t>(frames);
    if (n > std::numeric_limits<std::uint64_t>::max() / perFrame)
        return std::numeric_limits<std::uint64_t>::max();
    return n * perFrame;
}

std::unique_ptr<SoundReader> SoundReader::Open(const std::string& file, std::string* error,
                                               const SoundLimits& limits) {
    // Opened once and checked through the same descriptor, so the file read is the file checked;
    // non-blocking, so a FIFO is refused instead of waited on.
    Descriptor d;
    d.fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (d.fd < 0) {
        Refuse(error, file, std::string("cannot be read (") + std::strerror(errno) + ")");
        return nullptr;
    }
    struct stat st {};
    // A directory can be opened read-only, so it is this test that turns it away.
    if (::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Refuse(error, file, "not a regular file");
        return nullptr;
    }
    if (static_cast<std::uint64_t>(st.st_size) > limits.maxFileBytes) {
        Refuse(error, file, "larger than the limit of " + std::to_string(limits.maxFileBytes) + " bytes");
        return nullptr;
    }
    // libsndfile owns the descriptor from here: it closes it when it refuses the file (whatever it is told)
    // and at sf_close.
    SF_INFO info{};
    auto h = std::make_unique<Handle>();
    // The exchange leaves -1 in d, so its destructor does not close the number a second time, when
    // it might already belong to another file.
    h->sf = sf_open_fd(std::exchange(d.fd, -1), SFM_READ, &info, SF_TRUE);
    if (!h->sf) {
        Refuse(error, file,
               std::string("not a sound file libsndfile can read (") + sf_strerror(nullptr) + ")");
        return nullptr;
    }
    // Read sizes its buffer by this count: with the default limit of 8, at most 65536 * 8 samples,
    // or 1 MiB.
    if (info.channels < 1 || info.channels > limits.maxChannels) {
        Refuse(error, file,
               "declares " + std::to_string(info.channels) + " channels; at most " +
                   std::to_string(limits.maxChannels) + " are read");
        return nullptr;
    }
    if (info.samplerate < 1 || info.samplerate > limits.maxSampleRate) {
        Refuse(error, file,
               "declares a sample rate of " + std::to_string(info.samplerate) + " Hz; 1 to " +
                   std::to_string(limits.maxSampleRate) + " Hz are read");
        return nullptr;
    }
    if (info.frames <= 0) {
        Refuse(error, file, "holds no samples");
        return nullptr;
    }
    // What libsndfile reports for an Ogg stream whose last page it cannot find.
    if (info.frames == SF_COUNT_MAX) {
        Refuse(error, file, "does not say how long it is (a file cut short?)");
        return nullptr;
    }
    std::unique_ptr<SoundReader> r(new SoundReader());
    r->file_ = file;
    r->format_ = {info.channels, info.samplerate, info.frames};
    // A streamed sound is exempt because it is read a stretch at a time. At the default limits the
    // largest clip that is not streamed, 10 s of stereo at 384000 Hz, takes 15360000 bytes.
    if (!r->format_.streamed() && r->format_.decodedBytes() > limits.maxDecodedBytes) {
        Refuse(error, file,
               "would decode to " + std::to_string(r->format_.decodedBytes()) +
                   " bytes, over the budget of " + std::to_string(limits.maxDecodedBytes) +
                   " bytes for a clip held in memory");
        return nullptr;
    }
    // Handed over last, so every refusal above still closes the file through h.
    r->handle_ = h.release();
    return r;
}

SoundReader::~SoundReader() { delete static_cast<Handle*>(handle_); }

// One call gives at most kReadFrames frames, so a short count does not mean the end; only 0 does,
// and a failed read gives 0 too.
std::size_t SoundReader::Read(std::size_t frames, std::vector<std::int16_t>& out) {
    out.clear();
    auto* h = static_cast<Handle*>(handle_);
    if (!h || frames == 0) return 0;
    frames = std::min(frames, kReadFrames);
    const auto ch = static_cast<std::size_t>(format_.channels);
    const auto want = static_cast<sf_count_t>(frames);
    if (ch <= 2) {
        out.resize(frames * ch);
        // Clamped at 0, since a negative count would become a huge size in the resize below.
        sf_count_t got = std::max<sf_count_t>(sf_readf_short(h->sf, out.data(), want), 0);
        out.resize(static_cast<std::size_t>(got) * ch);
        return static_cast<std::size_t>(got);
    }
    wide_.resize(frames * ch);
    const auto got =
        static_cast<std::size_t>(std::max<sf_count_t>(sf_readf_short(h->sf, wide_.data(), want), 0));
    out.resize(got);
    for (std::size_t i = 0; i < got; ++i) {
        // The channels are averaged, not added, so the result fits 16 bits again. An int has ample
        // room for the sum: eight samples of -32768 make -262144. The division drops the fraction,
        // so six samples summing to 100 give 16.
        int sum = 0;
        for (std::size_t c = 0; c < ch; ++c)
            sum += wide_[i * ch + c];
        out[i] = static_cast<std::int16_t>(sum / static_cast<int>(ch));
    }
    return got;
}

bool SoundReader::Rewind() {
    auto* h = static_cast<Handle*>(handle_);
    return h && sf_seek(h->sf, 0, SEEK_SET) == 0;
}

// Reads from where the reader stands, without rewinding, so a reader already partly read yields
// only the rest.
bool DecodeSound(SoundReader& reader, DecodedSound& out, std::string* error, const SoundLimits& limits) {
    const SoundFormat& f = reader.format();
    out.channels = f.outputChannels();
    out.sampleRate = f.sampleRate;
    out.samples.clear();
    // Open lets a long sound pass whatever its decoded size, so the budget is applied here to any
    // reader. The default 64 MiB holds about 349 s of stereo at 48000 Hz.
    if (f.decodedBytes() > limits.maxDecodedBytes)
        return Refuse(error, reader.file(),
                      "would decode to " + std::to_string(f.decodedBytes()) + " bytes, over the budget of " +
                          std::to_string(limits.maxDecodedBytes) + " bytes for a clip held in memory");
    // Grown as samples arrive, never sized by the header alone: a file may claim more than it holds.
    std::vector<std::int16_t> chunk;
    while (reader.Read(kReadFrames, chunk) > 0) {
        // Counts the samples that really arrive, in case the file holds more than it declared, and
        // tests before the insert so that out stays within the budget.
        if ((out.samples.size() + chunk.size()) * sizeof(std::int16_t) > limits.maxDecodedBytes) {
            out.samples.clear();
            return Refuse(error, reader.file(),
                          "decodes to more than the budget of " + std::to_string(limits.maxDecodedBytes) +
                              " bytes for a clip held in memory");
        }
        out.samples.insert(out.samples.end(), chunk.begin(), chunk.end());
    }
    if (out.samples.empty()) return Refuse(error, reader.file(), "no samples could be decoded");
    return true;
}

ClipId UploadSoundFile(AudioBackend& backend, const std::string& file, std::string* error) {
    // Here error is left untouched, so an empty id without a message is not a failure of the file.
    if (!backend.Audible()) return ClipId{};
    auto reader = SoundReader::Open(file, error);
    if (!reader) return ClipId{};
    const SoundFormat& f = reader->format();
    // The source keeps only the path and format; this reader closes on return.
    if (f.streamed()) return backend.UploadStream(std::make_shared<SoundFileSource>(file, f));
    DecodedSound sound;
    if (!DecodeSound(*reader, sound, error)) return ClipId{};
    std::string why;
    ClipId id =
        backend.UploadClip(SampleFormat::Int16, sound.sampleRate, sound.channels, sound.samples, &why);
    if (!id && error && !why.empty()) *error = file + ": " + why;
    return id;
}

} // namespace kestrin
