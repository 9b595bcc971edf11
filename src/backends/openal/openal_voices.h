#pragma once
// The pool of OpenAL sources that play clips: each with its own EFX low-pass, handed out by generation so a
// stale voice id finds nothing, and taken from the sound missed least when the pool is full.
#include "backends/openal/openal_stream.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrin::openal {

struct Voice {
    ALuint source = 0, filter = 0;
    std::uint32_t generation = 1;
    bool busy = false, oneShot = false;
    std::uint64_t started = 0;
    float loudness = 0;
    float lowpassHz = -1;
    std::unique_ptr<Stream> stream;
};

class Voices {
  public:
    explicit Voices(int maxVoices) : maxVoices_(maxVoices) {}
    // Ends every voice and deletes its source and filter; the context is current.
    void Close(const Device& d);

    // A voice for a new sound, marked busy: a free or finished one, a new one while the pool grows, else the
    // one that is missed least (one-shots before sources' own voices, then the quietest, then the oldest).
    // Null when the device gives no source at all.
    Voice* Take(const Device& d, bool oneShot);
    VoiceId IdOf(const Voice& v) const;
    Voice* Of(VoiceId id);
    const Voice* Of(VoiceId id) const { return const_cast<Voices*>(this)->Of(id); }

    bool Sounding(const Voice& v) const;
    void Release(Voice& v);
    // The source's settings for this frame; `listener` weighs its loudness for the pool's choice.
    void Apply(const Device& d, Voice& v, const VoiceParams& p, const Vector3& listener);

    int inUse() const;
    std::vector<Voice>& all() { return voices_; }

  private:
    std::size_t Free(const Device& d, bool& none);

    std::vector<Voice> voices_;
    int maxVoices_;
    std::uint64_t playCounter_ = 0;
};

} // namespace kestrin::openal
