#include "backends/openal/openal_stream.h"

namespace kestrin::openal {

std::unique_ptr<Stream> Stream::Start(const SoundStreamSource& clip, ALuint source, bool loop,
                                      const std::function<void(const std::string&)>& log) {
    std::string why;
    auto samples = clip.Open(&why);
    if (!samples) {
        log("cannot be streamed: " + why);
        return nullptr;
    }
    std::unique_ptr<Stream> s(new Stream());
    s->channels_ = clip.channels();
    s->rate_ = clip.sampleRate();
    s->samples_ = std::move(samples);
    s->loop_ = loop;
    alGenBuffers(kStreamBuffers, s->buffers_);
    for (ALuint b : s->buffers_)
        if (s->Fill(b)) alSourceQueueBuffers(source, 1, &b);
    return s;
}

Stream::~Stream() { alDeleteBuffers(kStreamBuffers, buffers_); }

// Decodes the next stretch into a buffer; false once a stream that does not loop has run out.
bool Stream::Fill(ALuint buffer) {
    if (ended_) return false;
    scratch_.clear();
    std::size_t want = kStreamFrames;
    bool rewound = false;
    while (want > 0) {
        std::size_t got = samples_->Read(want, chunk_);
        scratch_.insert(scratch_.end(), chunk_.begin(), chunk_.end());
        want -= got;
        if (want == 0) break;
        if (got > 0) rewound = false;
        // A loop goes back to its start even when its end fell on the end of the last stretch; nothing
        // read straight after going back means a loop with nothing in it, which ends rather than spins.
        if (!loop_ || (got == 0 && rewound) || !samples_->Rewind()) {
            ended_ = true;
            break;
        }
        rewound = true;
    }
    if (scratch_.empty()) return false;
    alBufferData(buffer, FormatFor(channels_), scratch_.data(),
                 static_cast<ALsizei>(scratch_.size() * sizeof(std::int16_t)), rate_);
    return true;
}

void Stream::Pump(ALuint source) {
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint b = 0;
        alSourceUnqueueBuffers(source, 1, &b);
        if (Fill(b)) alSourceQueueBuffers(source, 1, &b);
    }
    ALint state = AL_STOPPED, queued = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    if (state == AL_STOPPED && queued > 0 && !ended_) alSourcePlay(source); // ran dry
}

} // namespace kestrin::openal
