// The master bus limiter keeps every sample under its ceiling, lets a quiet mix through untouched (only
// later by its lookahead), and comes back to full gain after a loud moment.
#include "platform/master_limiter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using kestrin::MasterLimiter;

namespace {
std::vector<float> Sine(float amplitude, float hz, int frames, int rate) {
    std::vector<float> s(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        float v =
            amplitude * std::sin(2 * 3.14159265f * hz * static_cast<float>(i) / static_cast<float>(rate));
        s[2 * i] = v;
        s[2 * i + 1] = -0.5f * v;
    }
    return s;
}
float Peak(const std::vector<float>& s, std::size_t from = 0) {
    float p = 0;
    for (std::size_t i = from * 2; i < s.size(); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}
} // namespace

TEST(MasterLimiter, NoSamplePassesTheCeilingAndAQuietMixIsUntouched) {
    const int rate = 44100;
    struct Case {
        float amplitude, hz;
        bool limited;
    } cases[] = {
        {4.0f, 1000, true}, {1.0f, 60, true}, {0.9f, 5000, true}, {0.1f, 440, false}, {0.7f, 440, false}};
    for (const Case& c : cases) {
        MasterLimiter lim(-2.0f, 66, 0.08f, rate);
        std::vector<float> in = Sine(c.amplitude, c.hz, rate / 2, rate), out = in;
        // In uneven pieces, as frames of different lengths hand it their samples.
        for (std::size_t at = 0, piece = 1; at < out.size() / 2; at += piece, piece = piece * 3 % 1471 + 1)
            lim.Process(out.data() + 2 * at, std::min(piece, out.size() / 2 - at));
        EXPECT_LE(Peak(out), lim.ceiling() + 1e-6f) << c.amplitude << " at " << c.hz << " Hz";
        if (!c.limited) {
            for (std::size_t i = 0; i + 2 * lim.latency() < in.size(); ++i)
                ASSERT_FLOAT_EQ(out[i + 2 * lim.latency()], in[i]) << "sample " << i;
        } else {
            // Held near the ceiling, not crushed far below it.
            EXPECT_GT(Peak(out, rate / 4), lim.ceiling() * 0.9f);
        }
    }
}

TEST(MasterLimiter, AfterALoudMomentTheGainComesBack) {
    const int rate = 44100;
    MasterLimiter lim(-2.0f, 66, 0.08f, rate);
    std::vector<float> loud = Sine(3.0f, 500, rate / 10, rate), quiet = Sine(0.3f, 500, rate, rate);
    lim.Process(loud.data(), loud.size() / 2);
    lim.Process(quiet.data(), quiet.size() / 2);
    // Half a second on, the quiet part has its own level again.
    EXPECT_NEAR(Peak(quiet, rate / 2), 0.3f, 0.01f);
}
