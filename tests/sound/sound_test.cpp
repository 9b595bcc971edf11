// What a player hears: the loopback mix of small fixture scenes, measured by level, balance between the
// channels, energy above 5 kHz and the length of a tail.
#include "backends/openal/openal_audio.h"
#include "characters/game_over.h"
#include "game.h"
#include "platform/audio.h"
#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/sound_decode.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace kestrin::testing {
namespace {

// A file that cannot be opened is not reported here: the result is then an empty string, and it is
// left to the caller's load to say so.
std::string Fixture(const std::string& name) {
    std::ifstream in(FixturesDir() + "/sound/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A world whose sound goes through the loopback device; the test is skipped where there is none.
class Sound : public ::testing::Test {
  protected:
    void SetUp() override {
        // SetUp runs before each test of the suite, so in one test program this registration
        // happens many times over.
        RegisterGameComponents();
        Fresh();
        // A skip in SetUp ends it at once and the test body is not run, so the bodies may use
        // loopback() without checking it for null.
        if (!w_->loopback()) GTEST_SKIP() << "the OpenAL loopback device cannot be opened on this machine";
        rate_ = w_->loopback()->sampleRate();
    }
    // A new world with a new device, so nothing rings on from an earlier run.
    void Fresh() {
        WorldOptions o;
        o.loopbackAudio = true;
        o.backends = false;
        // The old world is destroyed before the new one is built. Assigning alone would construct
        // the second world while the first, with its device, was still alive.
        w_.reset();
        w_ = std::make_unique<World>(o);
    }
    World& w() { return *w_; }
    void Load(const std::string& fixture) {
        std::string err;
        // The assertion returns from Load alone, not from the test that called it. The loader's
        // message in err is what explains a failure.
        ASSERT_TRUE(w().LoadText(Fixture(fixture), &err)) << err;
    }
    // Gives null when no object has this id, so a test that dereferences the result relies on its
    // fixture naming the object.
    template <typename T> T* Get(const std::string& id) {
        GameObject* g = w().Find(id);
        return g ? g->GetComponent<T>() : nullptr;
    }
    // The mix is interleaved stereo, two floats to a frame, so half its size is the number of
    // frames rendered so far. Spans are kept in frames, and Rms and HighBandRms double them again
    // to index the samples.
    std::size_t Now() const { return w_->mix().size() / 2; }
    // Steps `seconds` and returns the frames of the mix rendered meanwhile.
    std::pair<std::size_t, std::size_t> Listen(float seconds) {
        // The start is taken before stepping, so the span is half-open and leaves out everything
        // rendered earlier. Tests step a little first when they want a change to settle outside
        // the measured part.
        std::size_t from = Now();
        w().StepSeconds(seconds);
        return {from, Now()};
    }
    // Root mean square of one channel (0 left, 1 right) or of both (-1).
    double Rms(std::pair<std::size_t, std::size_t> span, int channel = -1) const {
        const auto& m = w_->mix();
        double sum = 0;
        std::size_t n = 0;
        for (std::size_t f = span.first; f < span.second; ++f)
            for (int c = 0; c < 2; ++c)
                if (channel < 0 || channel == c) {
                    double v = m[f * 2 + static_cast<std::size_t>(c)];
                    sum += v * v;
                    ++n;
                }
        return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
    }
    // Level above 5 kHz: the mono mix through a fourth-order high-pass at 5 kHz.
    double HighBandRms(std::pair<std::size_t, std::size_t> span) const {
        const auto& m = w_->mix();
        // Coefficients of a second-order high-pass with Q = sqrt(0.5). At 44100 Hz, w0 is about
        // 0.712, alpha about 0.462 and b0 about 0.601. As b1 is -2 * b0 and b2 equals b0, the
        // three sum to zero and a constant offset does not pass.
        double w0 = 2 * std::numbers::pi * 5000.0 / rate_, alpha = std::sin(w0) / (2 * std::sqrt(0.5));
        double cw = std::cos(w0), a0 = 1 + alpha;
        double b0 = (1 + cw) / 2 / a0, b1 = -(1 + cw) / a0, b2 = b0, a1 = -2 * cw / a0, a2 = (1 - alpha) / a0;
        // One slot of history for each of the two filter sections. The history starts at zero for
        // each call, so a span is filtered as if silence came before it, and results do not depend
        // on earlier measurements.
        double x1[2] = {}, x2[2] = {}, y1[2] = {}, y2[2] = {}, sum = 0;
        for (std::size_t f = span.first; f < span.second; ++f) {
            double x = (m[f * 2] + m[f * 2 + 1]) / 2;
            for (int s = 0; s < 2; ++s) {
                // The section's output from its current input, its last two inputs and its last
                // two outputs. The histories are shifted afterwards, older value first, or x2 and
                // y2 would receive the new values.
                double y = b0 * x + b1 * x1[s] + b2 * x2[s] - a1 * y1[s] - a2 * y2[s];
                x2[s] = x1[s];
                x1[s] = x;
                y2[s] = y1[s];
                y1[s] = y;
                // The first section's output is the second's input. Running the same second-order
                // filter twice is what makes it fourth order: 3 dB down at 5 kHz becomes 6 dB, and
                // the slope below it doubles.
                x = y;
            }
            sum += x * x;
        }
        // The divisor is at least 1, so an empty span gives 0 and not NaN.
        return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(span.second - span.first, 1)));
    }
    // Loads through the registry by asset kind. The static cast is unchecked and relies on
    // kAssetKind yielding an AudioClip. A failed load is recorded as a test failure, but the
    // function still returns an asset, holding a null pointer.
    Asset<AudioClip> Clip(const std::string& path) {
        std::string err;
        auto c = AssetRegistry::Get().Load(AudioClip::kAssetKind, path, &err);
        EXPECT_TRUE(c) << err;
        return Asset<AudioClip>(std::static_pointer_cast<AudioClip>(c), path);
    }

    std::unique_ptr<World> w_;
    // SetUp replaces this with the device's own rate. HighBandRms needs the real value, since its
    // corner frequency is worked out from it.
    int rate_ = 44100;
};

TEST_F(Sound, APlayingSourceIsHeardAndSilenceFollowsItsStop) {
    Load("listener.json");
    auto* hum = Get<AudioSource>("hum");
    w().Step();
    EXPECT_LT(Rms({0, Now()}), 1e-6) << "nothing plays yet";
    hum->Play();
    w().Step(10);
    EXPECT_GT(Rms(Listen(0.5f)), 0.02);
    hum->Stop();
    // These steps are rendered before the measurement, so what is left of the sound around the
    // stop does not count against the silence.
    w().Step(2);
    EXPECT_LT(Rms(Listen(0.5f)), 1e-6);
    EXPECT_TRUE(w().engine().warnings().empty()) << w().engine().warnings().front();
}

TEST_F(Sound, EachFrameRendersItsShareOfSamplesAndTheTotalStaysExact) {
    Load("listener.json");
    // Chosen so that a step is not a whole number of samples: at 44100 Hz it is 542.43. Rendering
    // 542 each time would fall 43 frames behind after 100 steps, so the fraction has to be carried
    // from step to step.
    const float dt = 0.0123f;
    double seconds = 0;
    for (int i = 0; i < 100; ++i) {
        w().Step(1, dt);
        seconds += dt;
        // Half a frame is the most that rounding the running total to the nearest whole frame can
        // be off. The bound stays the same after each step, so an error that builds up fails the
        // test.
        EXPECT_NEAR(static_cast<double>(Now()), seconds * rate_, 0.5 + 1e-6) << "after frame " << i;
    }
}

struct Side {
    const char* name;
    Vector3 source;
    float listenerYaw;
    int louder; // 0 left, 1 right
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's bytes.
void PrintTo(const Side& s, std::ostream* os) { *os << s.name; }

class Balance : public Sound, public ::testing::WithParamInterface<Side> {};

TEST_P(Balance, ASourceSoundsOnItsSideOfTheListener) {
    const Side& c = GetParam();
    Load("listener.json");
    w().Find("hum")->transform().SetPosition(c.source);
    w().Find("camera")->transform().SetEulerAngles(Vector3(0, c.listenerYaw, 0));
    Get<AudioSource>("hum")->Play();
    w().Step(5);
    auto span = Listen(0.5f);
    // The channels are 0 and 1, so 1 - louder is the opposite one. The later demand for twice the
    // level is a difference of at least 6 dB.
    double near = Rms(span, c.louder), far = Rms(span, 1 - c.louder);
    EXPECT_GT(near, 0.01);
    EXPECT_GT(near, 2 * far) << "near " << near << ", far " << far;
}

// The last two cases show that the balance follows the listener's orientation, not world axes:
// turned by 180 degrees it has a source at +x on its left, and turned by -90 degrees it has one at
// +z on its right.
INSTANTIATE_TEST_SUITE_P(Sound, Balance,
                         ::testing::Values(Side{"RightOfTheListener", Vector3(4, 0, 0), 0, 1},
                                           Side{"LeftOfTheListener", Vector3(-4, 0, 0), 0, 0},
                                           Side{"RightButTheListenerTurnedAround", Vector3(4, 0, 0), 180, 0},
                                           Side{"AheadOfTheListenerTurnedLeft", Vector3(0, 0, 4), -90, 1}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(Sound, FartherSourcesAreQuieter) {
    Load("listener.json");
    auto* hum = Get<AudioSource>("hum");
    hum->Play();
    w().Step(5);
    double near = Rms(Listen(0.3f));
    w().Find("hum")->transform().SetPosition(Vector3(0, 0, 16));
    w().Step(2);
    double far = Rms(Listen(0.3f));
    // Inverse distance from the one-metre minimum: four times the distance, a quarter of the level.
    EXPECT_NEAR(far / near, 0.25, 0.05);
}

enum class Muffle { MixerLowpass, SourceFilter };

void PrintTo(Muffle m, std::ostream* os) { *os << (m == Muffle::MixerLowpass ? "mixer" : "source filter"); }

class LowPass : public Sound, public ::testing::WithParamInterface<Muffle> {};

TEST_P(LowPass, CutsTheEnergyAboveFiveKilohertz) {
    Load("filters.json");
    w().Step(5);
    // The unfiltered level is measured first in the same world, as the reference for the muffled
    // one. The same scene is then changed while it plays, so both ways of muffling must take
    // effect on a source that is already sounding.
    double open = HighBandRms(Listen(0.5f));
    double openAll = Rms(Listen(0.2f));
    ASSERT_GT(open, 0.01) << "the hiss has highs to cut";
    if (GetParam() == Muffle::MixerLowpass) {
        ASSERT_TRUE(Get<AudioSource>("hiss")->mixer.get()->SetFloat("LowpassInterior", 1000));
    } else {
        auto* f = w().Find("hiss")->AddComponent<AudioLowPassFilter>();
        f->SetCutoff(500);
    }
    w().Step(3);
    auto span = Listen(0.5f);
    double muffled = HighBandRms(span);
    // A tenth of the level is a cut of 20 dB. The two checks after it rule out a pass by plain
    // silence or by no overall drop.
    EXPECT_LT(muffled, 0.1 * open) << "open " << open << ", muffled " << muffled;
    EXPECT_GT(Rms(span), 0.0) << "what is left below the cutoff still sounds";
    EXPECT_LT(Rms(span), openAll);
}

INSTANTIATE_TEST_SUITE_P(Sound, LowPass, ::testing::Values(Muffle::MixerLowpass, Muffle::SourceFilter),
                         [](const auto& i) {
                             return std::string(i.param == Muffle::MixerLowpass ? "MixerLowpassInterior"
                                                                                : "SourceLowPassFilter");
                         });

TEST_F(Sound, ThePsychoticZoneLengthensTheTailAfterAClipEnds) {
    auto tailAfterClick = [&](bool zone) {
        // Each run gets a new world, so the dry run is not coloured by a zone or a tail from
        // another one.
        Fresh();
        Load("listener.json");
        if (zone) {
            auto* z = w().Find("camera")->AddComponent<AudioReverbZone>();
            z->reverbPreset = AudioReverbPreset::Psychotic;
        }
        w().Step(2);
        Get<AudioSource>("click")->PlayOneShot(Clip("player/steps/metal_1.wav"));
        w().StepSeconds(0.6f); // the clip lasts 0.5 s
        // Listening starts 0.6 s after the shot, 0.1 s past the clip's end, so whatever is heard
        // in this second is tail and not the clip itself.
        return Rms(Listen(1.0f));
    };
    double dry = tailAfterClick(false);
    double wet = tailAfterClick(true);
    EXPECT_LT(dry, 1e-5) << "without the zone the clip simply ends";
    EXPECT_GT(wet, 1e-3) << "the zone rings on";
}

TEST_F(Sound, AZoneFadesWithTheListenersDistanceBetweenItsMinimumAndMaximum) {
    Load("listener.json");
    GameObject* g = w().Create("Zone", Vector3(0, 0, 0));
    auto* z = g->AddComponent<AudioReverbZone>();
    z->reverbPreset = AudioReverbPreset::Cave;
    z->minDistance = 2;
    z->maxDistance = 6;
    AudioSystem& a = w().engine().audio();
    // The weight falls linearly between the two distances: at 4 m it is (6 - 4) / (6 - 2) = 0.5.
    // At 1 m the listener is inside the minimum and gets full weight, at 7 m it is past the
    // maximum and gets none.
    for (auto [d, weight] : {std::pair{1.0f, 1.0f}, {4.0f, 0.5f}, {7.0f, 0.0f}}) {
        auto zones = a.ReverbAt(Vector3(d, 0, 0));
        // Out of range, both an empty list and an entry of weight zero are accepted.
        float got = zones.empty() ? 0.0f : zones[0].weight;
        EXPECT_NEAR(got, weight, 1e-5) << "at " << d << " m";
        if (!zones.empty()) {
            EXPECT_EQ(zones[0].preset, static_cast<int>(AudioReverbPreset::Cave));
        }
    }
    g->SetActive(false);
    EXPECT_TRUE(a.ReverbAt(Vector3(0)).empty()) << "a disabled zone leaves the mix";
}

TEST_F(Sound, GameOverLeavesTheBlackScreensSoundAloneAndSilencesTheRest) {
    // The same game over twice: with the hiss and the radio playing up to it, and with them off throughout.
    auto gameOver = [&](bool othersPlay) {
        Fresh();
        Load("game_over.json");
        // The sources are switched off before the first step, so in this run they never reach the
        // mix.
        if (!othersPlay)
            for (const char* id : {"hiss", "radio"})
                Get<AudioSource>(id)->SetEnabled(false);
        w().Step(5);
        double before = Rms(Listen(0.5f));
        Get<GameOver>("player")->SetGameOver();
        // Checked before any further step: the black screen's sound has to be started within
        // SetGameOver itself.
        EXPECT_TRUE(Get<AudioSource>("black")->isPlaying());
        // Half a second is left out so that the cut from the old sounds to the new one is not
        // measured.
        w().StepSeconds(0.5f);
        auto after = Listen(1.0f);
        return std::tuple{before, Rms(after), HighBandRms(after)};
    };
    auto [loud, withOthers, highsWithOthers] = gameOver(true);
    auto [quiet, blackOnly, highsBlackOnly] = gameOver(false);
    ASSERT_GT(loud, 0.01) << "the hiss and the radio play before the game over";
    // With the hiss and the radio off the scene is silent before the game over, so what this run
    // measures afterwards is the black screen's sound alone and can serve as the reference.
    EXPECT_LT(quiet, 1e-6);
    EXPECT_GT(blackOnly, 0.01) << "the black screen's heartbeat plays";
    // After the game over nothing but the black screen is left: the two mixes are the same.
    EXPECT_NEAR(withOthers, blackOnly, 0.01 * blackOnly);
    // The small absolute allowance keeps the comparison meaningful when the reference has next to
    // no highs and one percent of it is almost zero.
    EXPECT_NEAR(highsWithOthers, highsBlackOnly, 0.01 * highsBlackOnly + 1e-6);
}

TEST_F(Sound, TheVolumeSettingsScaleTheLevel) {
    auto level = [&](float stored) {
        Load("volumes.json");
        // The setting is stored after the scene is loaded, so it has to reach a scene that is
        // already there. The ten steps that follow give it time to do so before the level is
        // taken.
        w().engine().prefs().SetFloat("Kestrin_Music", stored);
        w().Step(10);
        return Rms(Listen(1.0f));
    };
    double full = level(1.0f);
    ASSERT_GT(full, 0.01);
    // The stored number acts as a plain linear factor on the amplitude: 0.25 gives a quarter of
    // the full level.
    EXPECT_NEAR(level(0.25f) / full, 0.25, 0.02);
    EXPECT_LT(level(0.0f), 1e-6);
}

TEST_F(Sound, StreamedMusicLoopsPastItsEndAndStopsWhenNotLooping) {
    Load("volumes.json"); // the menu's music, long enough to stream from its file
    auto* music = Get<AudioSource>("music");
    float length = music->clip->length;
    ASSERT_GT(length, 10.0f);
    w().StepSeconds(length + 2.0f, 0.25f);
    EXPECT_TRUE(music->isPlaying());
    // The component's state and the backend's voice are checked separately, as one could claim to
    // play after the other has ended.
    EXPECT_TRUE(w().engine().audio().backend().IsPlaying(music->voice));
    EXPECT_GT(Rms(Listen(1.0f)), 0.005) << "the loop goes on from the start of the file";
    music->loop = false;
    // By now the music is about 3 s into its second pass, so length - 3 s remain. Stepping length
    // + 1 s goes some 4 s beyond the end.
    w().StepSeconds(length + 1.0f, 0.25f);
    EXPECT_FALSE(music->isPlaying());
    EXPECT_LT(Rms(Listen(1.0f)), 1e-6) << "without the loop the stream runs out";
}

TEST_F(Sound, AMixerGroupsVolumeInDecibelsScalesItsSources) {
    auto level = [&](float db) {
        Load("filters.json");
        EXPECT_TRUE(Get<AudioSource>("hiss")->mixer.get()->SetFloat("InteriorVolume", db));
        w().Step(5);
        return Rms(Listen(0.5f));
    };
    double unity = level(0);
    ASSERT_GT(unity, 0.01);
    // Decibels of amplitude: 10^(-12/20) is about 0.251.
    EXPECT_NEAR(level(-12) / unity, std::pow(10.0, -12.0 / 20.0), 0.01);
    // As an ordinary gain, -80 dB is a factor of 0.0001, which on a level above 0.01 would leave
    // more than 1e-6. The bound therefore holds only if the lowest setting is treated as true
    // silence.
    EXPECT_LT(level(-80), 1e-6) << "the mixer's floor is silence";
}

TEST_F(Sound, SixtyFourOverlappingOneShotsPlayWithoutAnError) {
    Load("listener.json");
    auto* hum = Get<AudioSource>("hum");
    // The hum starts before the burst, so it is the oldest voice when room runs out. A rule that
    // simply dropped the oldest would cut it off.
    hum->Play();
    auto* click = Get<AudioSource>("click");
    auto step = Clip("player/steps/concrete_1.wav");
    for (int i = 0; i < 80; ++i) {
        click->PlayOneShot(step, 0.2f);
        // Steps after shots 8, 16 and so on to 80: ten steps for 80 shots, which together with the
        // hum ask for more than the 64 voices allowed.
        if (i % 8 == 7) w().Step();
    }
    EXPECT_LE(w().loopback()->voicesInUse(), 64);
    EXPECT_TRUE(w().engine().audio().backend().IsPlaying(hum->voice)) << "one-shots make way for one-shots";
    auto span = Listen(0.3f);
    double level = Rms(span);
    EXPECT_TRUE(std::isfinite(level));
    EXPECT_GT(level, 0.01);
    EXPECT_TRUE(w().engine().warnings().empty()) << w().engine().warnings().front();
}

TEST_F(Sound, TheSameSceneAndInputGiveTheSameSamples) {
    auto run = [&] {
        Fresh();
        Load("game_over.json");
        w().StepSeconds(0.5f);
        Get<GameOver>("player")->SetGameOver();
        w().StepSeconds(0.5f);
        // The lambda returns by value, so the samples are a copy that outlives the world the next
        // run destroys.
        return w().mix();
    };
    auto a = run();
    // Compared sample for sample with no tolerance: a single differing bit of timing or mixing
    // fails it.
    EXPECT_EQ(a, run());
}

TEST_F(Sound, AClipsLengthComesFromItsFileAndAMissingFileIsAWarning) {
    EXPECT_FLOAT_EQ(Clip("ui/select.wav")->length, 0.2f);
    EXPECT_NEAR(Clip("music/menu_theme.ogg")->length, 32.0f, 1e-3);
    std::string err;
    // A missing sound must not fail the load. It is reported among the engine's warnings, and the
    // source stays silent.
    ASSERT_TRUE(w().LoadText(R"({"objects": [{"id": "s", "name": "S", "components": [
        {"type": "AudioSource", "clip": "audio/nowhere/missing.wav", "loop": true}]}]})",
                             &err))
        << err;
    w().Step();
    bool warned = false;
    for (auto& m : w().engine().warnings())
        warned |= m.find("audio/nowhere/missing.wav") != std::string::npos;
    EXPECT_TRUE(warned);
    EXPECT_LT(Rms(Listen(0.2f)), 1e-6);
}

// Ogg files cut short in a level's folder, one inside its headers and one before its last page: the level
// loads, says at each source's field which file is damaged and how, once, and nothing sounds.
TEST(DamagedSounds, ALevelNamingCutOggFilesWarnsAtEachFieldAndStaysSilent) {
    RegisterGameComponents();
    WorldOptions o;
    o.contentDir = FixturesDir() + "/asset_content";
    o.loopbackAudio = true;
    o.backends = false;
    World w(o);
    if (!w.loopback()) GTEST_SKIP() << "the OpenAL loopback device cannot be opened on this machine";
    std::string err;
    ASSERT_TRUE(w.LoadScene("DamagedSounds", &err)) << err;
    w.StepSeconds(0.5f);
    std::vector<std::string> damaged;
    for (auto& m : w.engine().warnings())
        if (m.find("damaged/") != std::string::npos) damaged.push_back(m);
    ASSERT_EQ(damaged.size(), 2u) << ::testing::PrintToString(w.engine().warnings());
    // rfind with position 0 can match only at the very start, so this is a test for a prefix. The
    // text after the bracket is left open. The prefix includes line and column, so reformatting
    // the scene file changes what is expected here.
    EXPECT_EQ(damaged[0].rfind("scenes/DamagedSounds.json:4:56: object \"cut_header\", AudioSource, "
                               "/objects/0/components/0/clip: audio/damaged/cut_header.ogg: not a sound file "
                               "libsndfile can read (",
                               0),
              0u)
        << damaged[0];
    EXPECT_EQ(damaged[1].rfind("scenes/DamagedSounds.json:6:56: object \"cut_short\", AudioSource, "
                               "/objects/1/components/0/clip: audio/damaged/cut_short.ogg: does not say how "
                               "long it is",
                               0),
              0u)
        << damaged[1];
    double sum = 0;
    for (float v : w.mix())
        sum += static_cast<double>(v) * v;
    // Without this, a mix that was never rendered would pass the silence check below.
    EXPECT_FALSE(w.mix().empty());
    EXPECT_LT(std::sqrt(sum / static_cast<double>(std::max<std::size_t>(w.mix().size(), 1))), 1e-6);
}

// A looping stream whose length is a whole number of the stretches it is read in reaches its end exactly
// at the end of a stretch: it goes back to the start like any other, and plays on.
TEST(SoundStreams, ALoopWhoseLengthEndsAStretchExactlyPlaysOn) {
    OpenALConfig c;
    c.output = OpenALConfig::Output::Loopback;
    c.sampleRate = 8000;
    std::vector<float> mix;
    // The sink is handed interleaved stereo, so frames * 2 floats are copied. It holds a reference
    // to mix, which is declared before the backend and so outlives it.
    c.sink = [&](const float* s, std::size_t frames) { mix.insert(mix.end(), s, s + frames * 2); };
    auto a = MakeOpenALAudio(std::move(c));
    if (!a->hasDevice()) GTEST_SKIP() << "the OpenAL loopback device cannot be opened on this machine";
    // 10 stretches of 8192 frames at 8 kHz: 10.24 s, long enough to be streamed. A square wave, so that any
    // stretch of it is heard.
    const std::uint32_t frames = 10 * 8192;
    std::string wav = "RIFF";
    auto put32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](std::uint16_t v) {
        wav += static_cast<char>(v & 0xff);
        wav += static_cast<char>(v >> 8);
    };
    // The RIFF size counts what follows it: 4 bytes for WAVE, 24 for the format chunk with its
    // header, 8 for the data header, then the samples. Here that is 36 + 163840.
    put32(36 + frames * 2);
    wav += "WAVEfmt ";
    put32(16);
    // Uncompressed PCM, then one channel. The byte rate below is 8000 frames of 2 bytes, and the
    // block size is 2.
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    wav += "data";
    put32(frames * 2);
    // The sign changes every 20 samples, a 200 Hz square wave. The cast keeps the two's complement
    // bits: -8000 becomes 0xE0C0, written as C0 E0.
    for (std::uint32_t i = 0; i < frames; ++i)
        put16(static_cast<std::uint16_t>((i / 20) % 2 ? 8000 : -8000));
    std::string path = TempPath("stretches.wav");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read back.
    std::ofstream(path, std::ios::binary) << wav;
    std::string err;
    ClipId clip = UploadSoundFile(*a, path, &err);
    ASSERT_TRUE(clip) << err;
    VoiceParams p;
    p.loop = true;
    VoiceId v = a->Play(clip, p, false);
    // 13 s is 104000 frames and the clip has 81920, so the second pass starts at 10.24 s and the
    // last second, from frame 96000, lies wholly inside it.
    for (int f = 0; f < 60 * 13; ++f) // 13 s: past the end and well into the second pass
        a->EndFrame(1.0f / 60);
    EXPECT_TRUE(a->IsPlaying(v));
    double sum = 0;
    const std::size_t last = 8000; // the last second, all of it in the second pass
    for (std::size_t i = mix.size() - last * 2; i < mix.size(); ++i)
        sum += static_cast<double>(mix[i]) * mix[i];
    EXPECT_GT(std::sqrt(sum / static_cast<double>(last * 2)), 0.01);
}

// A long clip made in memory: a square wave, read a stretch at a time like a file's.
class ToneSource final : public SoundStreamSource {
  public:
    ToneSource(int rate, std::size_t frames) : rate_(rate), frames_(frames) {}
    SampleFormat format() const override { return SampleFormat::Int16; }
    int channels() const override { return 1; }
    int sampleRate() const override { return rate_; }
    double seconds() const override { return static_cast<double>(frames_) / rate_; }
    // Each call gives a new Tone with its own position and its own copy of the length, so streams
    // opened from one source do not disturb each other. Opening cannot fail, so the error string
    // is ignored.
    std::unique_ptr<SoundStream> Open(std::string*) const override { return std::make_unique<Tone>(frames_); }

  private:
    struct Tone final : SoundStream {
        explicit Tone(std::size_t n) : frames(n) {}
        // Replaces the contents of out and returns how many frames it holds, which for mono is the
        // number of samples. Near the end the count is short, and then 0: of 64000 frames read
        // 8192 at a time, the eighth read gives 6656 and the ninth none.
        std::size_t Read(std::size_t want, std::vector<std::int16_t>& out) override {
            out.clear();
            for (; want > 0 && at < frames; --want, ++at)
                out.push_back(static_cast<std::int16_t>((at / 10) % 2 ? 8000 : -8000));
            return out.size();
        }
        bool Rewind() override {
            at = 0;
            return true;
        }
        std::size_t frames, at = 0;
    };
    int rate_;
    std::size_t frames_;
};

// The backend is handed samples, never a file: a clip's samples and a stream made here both play in the
// loopback mix while they last, and fall silent after; samples that are not whole frames are refused.
TEST(SoundData, TheLoopbackPlaysSamplesAndStreamsHandedToIt) {
    constexpr int kRate = 8000;
    OpenALConfig c;
    c.output = OpenALConfig::Output::Loopback;
    c.sampleRate = kRate;
    std::vector<float> mix;
    c.sink = [&](const float* s, std::size_t frames) { mix.insert(mix.end(), s, s + frames * 2); };
    auto a = MakeOpenALAudio(std::move(c));
    if (!a->hasDevice()) GTEST_SKIP() << "the OpenAL loopback device cannot be opened on this machine";
    auto rms = [&](double from, double to) {
        // Seconds are turned into whole frames before doubling, so both bounds fall on a left
        // sample.
        auto lo = static_cast<std::size_t>(from * kRate) * 2, hi = static_cast<std::size_t>(to * kRate) * 2;
        double sum = 0;
        for (std::size_t i = lo; i < hi && i < mix.size(); ++i)
            sum += static_cast<double>(mix[i]) * mix[i];
        return std::sqrt(sum / static_cast<double>(hi - lo));
    };
    std::vector<std::int16_t> samples(kRate / 2); // half a second
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>((i / 10) % 2 ? 8000 : -8000);
    std::string err;
    ClipId clip = a->UploadClip(SampleFormat::Int16, kRate, 1, samples, &err);
    ASSERT_TRUE(clip) << err;
    EXPECT_FLOAT_EQ(a->ClipLength(clip), 0.5f);
    ClipId stream =
        a->UploadStream(std::make_shared<ToneSource>(kRate, 8 * kRate)); // more than its queued buffers hold
    ASSERT_TRUE(stream);
    EXPECT_FLOAT_EQ(a->ClipLength(stream), 8.0f);

    VoiceId v = a->Play(clip, VoiceParams{}, false);
    ASSERT_TRUE(v);
    for (int f = 0; f < 60; ++f)
        a->EndFrame(1.0f / 60);
    EXPECT_FALSE(a->IsPlaying(v));
    // The windows keep clear of the clip's start at 0 and its end at 0.5 s, so edges do not affect
    // either check.
    EXPECT_GT(rms(0.05, 0.45), 0.1);
    EXPECT_LT(rms(0.6, 1.0), 1e-4);

    v = a->Play(stream, VoiceParams{}, false);
    ASSERT_TRUE(v);
    for (int f = 0; f < 60 * 10; ++f)
        a->EndFrame(1.0f / 60);
    EXPECT_FALSE(a->IsPlaying(v));
    // The stream starts after the first second of mix, so its 8 s run from 1 to 9 s. The windows
    // are placed by that, and 9.2 to 11 s is the silence after it.
    EXPECT_GT(rms(1.1, 5.0), 0.1);
    EXPECT_GT(rms(5.5, 8.9), 0.1); // past what was queued at the start: the stream was read as it played
    EXPECT_LT(rms(9.2, 11.0), 1e-4);

    err.clear();
    // Three samples cannot be split into frames of two channels. err is cleared first, so a
    // message found afterwards belongs to this call.
    EXPECT_FALSE(a->UploadClip(SampleFormat::Int16, kRate, 2, {1, 2, 3}, &err));
    EXPECT_FALSE(err.empty());
}

TEST(SoundDevice, WithoutADeviceTheGamePlaysOnAndSaysSoOnce) {
    std::vector<std::string> told;
    OpenALConfig c;
    c.output = OpenALConfig::Output::Device;
    c.log = [&](const std::string& m) { told.push_back(m); };
    auto a = MakeOpenALAudio(std::move(c));
    std::string err;
    ClipId clip = UploadSoundFile(*a, ContentDir() + "/audio/ui/click.wav", &err);
    // Without a device the calls from here to EndFrame are still made, with whatever ids came
    // back, and must all return normally.
    VoiceId v = a->Play(clip, VoiceParams{}, false);
    a->SetListener({});
    a->SetReverb({{static_cast<int>(AudioReverbPreset::Cave), 1.0f}});
    a->SetPaused(true);
    a->SetPaused(false);
    a->EndFrame(1.0f / 60);
    if (a->hasDevice()) {
        EXPECT_TRUE(clip) << err;
        EXPECT_TRUE(a->IsPlaying(v));
        a->Stop(v);
        EXPECT_FALSE(a->IsPlaying(v));
    } else {
        EXPECT_FALSE(v);
        // One message for the whole run, however many calls were made without a device.
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("no sound device"), std::string::npos) << told[0];
    }
}

} // namespace
} // namespace kestrin::testing
