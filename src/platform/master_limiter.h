#pragma once
// The master bus's limiter: the whole mix is held under a ceiling below full scale, so that the loudest
// moment (a scream over the music at the game over) keeps its headroom instead of clipping. It looks a
// little ahead, so the gain is already down when a peak arrives, and lets go slowly afterwards.
#include <cstddef>
#include <vector>

namespace kestrin {

class MasterLimiter {
  public:
    // ceilingDb: the highest sample level let through, in dB of full scale (below 0); lookahead in frames
    // (the output is that much later than the input); release in seconds at the given sample rate.
    MasterLimiter(float ceilingDb, int lookaheadFrames, float releaseSeconds, int sampleRate);
    // Interleaved stereo, in place.
    void Process(float* stereo, std::size_t frames);
    float ceiling() const { return ceiling_; }
    int latency() const { return lookahead_; }

  private:
    float ceiling_;
    int lookahead_;
    float release_;
    float gain_ = 1;
    std::vector<float> delay_;  // lookahead_ frames of interleaved stereo
    std::vector<float> needed_; // the gain each delayed frame needs
    std::size_t at_ = 0;
};

} // namespace kestrin
