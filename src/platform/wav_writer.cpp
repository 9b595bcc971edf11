/*
 * Encodes interleaved stereo floats into a WAV file through libsndfile. A failed open leaves the
 * handle null with the reason kept, and later writes and closes then do nothing.
 */
#include "platform/wav_writer.h"

#include <sndfile.h>

namespace kestrin {

WavWriter::WavWriter(const std::string& path, int sampleRate) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        error_ = path + ": " + sf_strerror(nullptr);
        return;
    }
    // Loud mixes clip at full scale instead of wrapping around.
    sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    file_ = f;
}

WavWriter::~WavWriter() { Close(); }

void WavWriter::Write(const float* samples, std::size_t frames) {
    // A frame is one left-right pair: 480 frames read 960 floats.
    if (file_) sf_writef_float(static_cast<SNDFILE*>(file_), samples, static_cast<sf_count_t>(frames));
}

void WavWriter::Close() {
    if (file_) sf_close(static_cast<SNDFILE*>(file_));
    // Cleared so that the destructor's Close after an explicit one does nothing.
    file_ = nullptr;
}

} // namespace kestrin
