// The mix's headroom and loudness as a mastering meter reads them: the true peak (between the samples, 4x
// oversampled) and the integrated loudness (K-weighted, gated, in LUFS), on a scene of loud overlapping
// sources and on a shipped level.
#include "backends/openal/openal_audio.h"
#include "game.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <numbers>
#include <vector>

namespace kestrin::testing {
namespace {

double ToDb(double amplitude) { return 20 * std::log10(std::max(amplitude, 1e-12)); }

// The highest level of interleaved stereo between its samples: each channel interpolated at three points
// between every pair of samples with a Hann-windowed sinc, 16 taps a side.
double TruePeakDb(const std::vector<float>& stereo) {
    constexpr int kTaps = 16;
    const std::size_t frames = stereo.size() / 2;
    double taps[3][2 * kTaps];
    for (int p = 0; p < 3; ++p)
        for (int k = -kTaps + 1; k <= kTaps; ++k) {
            double t = k - (p + 1) / 4.0; // distance from sample n+k to the point n + (p+1)/4
            double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            double window = 0.5 + 0.5 * std::cos(std::numbers::pi * t / (kTaps + 0.5));
            taps[p][k + kTaps - 1] = sinc * window;
        }
    double peak = 0;
    for (int c = 0; c < 2; ++c)
        for (std::size_t n = 0; n < frames; ++n) {
            peak = std::max(peak, std::abs(static_cast<double>(stereo[n * 2 + static_cast<std::size_t>(c)])));
            for (auto& phase : taps) {
                double v = 0;
                for (int k = -kTaps + 1; k <= kTaps; ++k) {
                    auto i = static_cast<std::ptrdiff_t>(n) + k;
                    if (i >= 0 && i < static_cast<std::ptrdiff_t>(frames))
                        v += phase[k + kTaps - 1] *
                             stereo[static_cast<std::size_t>(i) * 2 + static_cast<std::size_t>(c)];
                }
                peak = std::max(peak, std::abs(v));
            }
        }
    return ToDb(peak);
}

struct Biquad {
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double operator()(double x) {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The K-weighting pair at any sample rate: a high shelf of +4 dB above about 1.7 kHz (the head), then a
// high-pass near 38 Hz.
std::pair<Biquad, Biquad> KWeighting(int rate) {
    double k = std::tan(std::numbers::pi * 1681.974450955533 / rate), q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(std::numbers::pi * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    return {shelf, highPass};
}

// Integrated loudness of interleaved stereo: K-weighted mean square over 400 ms blocks every 100 ms, the
// blocks under -70 LUFS dropped, then those more than 10 LU under the rest. -inf when nothing passes.
double IntegratedLufs(const std::vector<float>& stereo, int rate) {
    const std::size_t frames = stereo.size() / 2;
    std::vector<double> power(frames, 0.0); // K-weighted square, summed over the channels
    for (int c = 0; c < 2; ++c) {
        auto [shelf, highPass] = KWeighting(rate);
        for (std::size_t n = 0; n < frames; ++n) {
            double z = highPass(shelf(stereo[n * 2 + static_cast<std::size_t>(c)]));
            power[n] += z * z;
        }
    }
    const std::size_t block = static_cast<std::size_t>(rate) * 4 / 10, hop = block / 4;
    std::vector<double> blocks;
    for (std::size_t at = 0; at + block <= frames; at += hop) {
        double sum = 0;
        for (std::size_t n = at; n < at + block; ++n)
            sum += power[n];
        blocks.push_back(sum / static_cast<double>(block));
    }
    auto lufs = [](double meanSquare) { return -0.691 + 10 * std::log10(meanSquare); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        std::size_t n = 0;
        for (double b : blocks)
            if (b > 0 && lufs(b) > gate) {
                sum += b;
                ++n;
            }
        return n ? sum / static_cast<double>(n) : 0.0;
    };
    double absolute = gatedMean(-70);
    if (absolute <= 0) return -std::numeric_limits<double>::infinity();
    double relative = gatedMean(lufs(absolute) - 10);
    return relative > 0 ? lufs(relative) : -std::numeric_limits<double>::infinity();
}

// Stereo, both channels alike: a tone of `seconds`, then `silence` seconds of nothing.
std::vector<float> Tone(int rate, double hz, double amplitude, double phase, double seconds,
                        double silence = 0) {
    auto n = static_cast<std::size_t>(seconds * rate), quiet = static_cast<std::size_t>(silence * rate);
    std::vector<float> s((n + quiet) * 2, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
        s[i * 2] = s[i * 2 + 1] = static_cast<float>(
            amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate + phase));
    return s;
}

// The meter itself, on signals whose readings are known: a 997 Hz tone on both channels reads its own level
// in LUFS; a tone at a quarter of the rate, sampled 45 degrees off its crests, has samples 3 dB under its
// true peak; silence after a tone is gated out.
TEST(LoudnessMeter, ReadsKnownSignals) {
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        EXPECT_NEAR(IntegratedLufs(Tone(rate, 997, 0.1, 0, 3), rate), -20.0, 0.1);
        EXPECT_NEAR(IntegratedLufs(Tone(rate, 997, 0.1, 0, 3, 12), rate), -20.0, 0.3)
            << "the silence is gated out";
        auto offCrest = Tone(rate, rate / 4.0, 0.5, std::numbers::pi / 4, 1);
        double samplePeak = 0;
        for (float v : offCrest)
            samplePeak = std::max(samplePeak, std::abs(static_cast<double>(v)));
        EXPECT_NEAR(ToDb(samplePeak), ToDb(0.5) - 3.01, 0.05);
        EXPECT_NEAR(TruePeakDb(offCrest), ToDb(0.5), 0.2);
    }
    EXPECT_EQ(IntegratedLufs(std::vector<float>(48000 * 2, 0.0f), 48000),
              -std::numeric_limits<double>::infinity());
}

std::unique_ptr<World> LoopbackWorld() {
    RegisterGameComponents();
    WorldOptions o;
    o.loopbackAudio = true;
    return std::make_unique<World>(o);
}

// Several loud clips at full volume on top of each other, right at the listener: together they would pass
// full scale without the master bus's headroom.
TEST(MixLoudness, LoudOverlappingSourcesKeepATruePeakUnderMinusOneDecibel) {
    auto w = LoopbackWorld();
    if (!w->loopback()) GTEST_SKIP() << "the OpenAL loopback device cannot be opened on this machine";
    std::vector<std::string> objects = {
        R"({ "id": "camera", "name": "Listener", "tag": "MainCamera", "components": [ { "type": "Camera" } ] })"};
    const char* clips[] = {"audio/random/radio_static_1.wav",  "audio/ambient/pipe_hiss.wav",
                           "audio/zones/vent_drone.wav",       "audio/cues/metal_groan.wav",
                           "characters/enemy/voice_chase.wav", "characters/gameover/black_screen.wav",
                           "music/facility_theme.ogg"};
    int i = 0;
    for (const char* clip : clips)
        objects.push_back(R"({ "id": "s)" + std::to_string(i++) +
                          R"(", "name": "Loud", "components": [ { "type": "AudioSource", "clip": ")" + clip +
                          R"(", "loop": true, "volume": 1 } ] })");
    w->Load(LevelText(objects));
    w->StepSeconds(3.0f);
    const int rate = w->loopback()->sampleRate();
    ASSERT_GT(w->mix().size(), static_cast<std::size_t>(rate) * 2 * 2);
    double peak = TruePeakDb(w->mix()), lufs = IntegratedLufs(w->mix(), rate);
    std::cout << "loud scene: true peak " << peak << " dBTP, " << lufs << " LUFS\n";
    EXPECT_LT(peak, -1.0);
    // Loud, but held: above the playthrough's range, yet the limiter must not have flattened it to nothing.
    EXPECT_GT(lufs, -14.0);
    EXPECT_LT(lufs, -3.0);
}

// A shipped level as the player first hears it.
TEST(MixLoudness, TheFacilitysFirstTenSecondsStayUnderMinusOneDecibelTruePeak) {
    auto w = LoopbackWorld();
    if (!w->loopback()) GTEST_SKIP() << "the OpenAL loopback device cannot be opened on this machine";
    std::string err;
    ASSERT_TRUE(w->LoadScene("Facility", &err)) << err;
    w->StepSeconds(10.0f);
    const int rate = w->loopback()->sampleRate();
    double peak = TruePeakDb(w->mix()), lufs = IntegratedLufs(w->mix(), rate);
    std::cout << "Facility, 10 s: true peak " << peak << " dBTP, " << lufs << " LUFS\n";
    EXPECT_LT(peak, -1.0);
    EXPECT_GT(lufs, -40.0) << "the level is heard at all";
}

} // namespace
} // namespace kestrin::testing
