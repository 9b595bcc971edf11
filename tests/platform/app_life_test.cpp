// A phone app sent to the background and brought back, through a scripted window: what the player set is
// stored at once, sound pauses and resumes, nothing is drawn while away, and the game's clock does not
// count the time away.
#include "platform/app.h"
#include "platform/app_life.h"
#include "platform/audio_backend.h"
#include "platform/input.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/window_backend.h"
#include "probe.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// What the doubles saw, in order, across all of them.
using Journal = std::vector<std::string>;

// Hands out one scripted set of events per poll; an empty script means a quiet frame.
class ScriptedWindow final : public WindowBackend {
  public:
    explicit ScriptedWindow(Journal& j) : journal_(j) {}
    std::deque<WindowEvents> script;
    void Poll(DeviceState&, WindowEvents& events) override {
        if (script.empty()) return;
        events = script.front();
        script.pop_front();
    }
    void SetCursorLock(bool) override {}
    void Present() override { journal_.push_back("present"); }
    int width() const override { return 1280; }
    int height() const override { return 720; }

  private:
    Journal& journal_;
};

class CountingStorage final : public PrefsStorage {
  public:
    explicit CountingStorage(Journal& j) : journal_(j) {}
    std::unordered_map<std::string, PrefValue> LoadAll(std::string*) override { return {}; }
    bool Commit(const std::vector<std::pair<std::string, PrefValue>>& writes, const std::vector<std::string>&,
                std::string*) override {
        std::string line = "commit";
        for (auto& [key, value] : writes)
            line += " " + key;
        journal_.push_back(line);
        return true;
    }

  private:
    Journal& journal_;
};

class CountingAudio final : public AudioBackend {
  public:
    explicit CountingAudio(Journal& j) : journal_(j) {}
    bool Audible() const override { return false; }
    ClipId UploadClip(SampleFormat, int, int, const std::vector<std::int16_t>&, std::string*) override {
        return ClipId{};
    }
    ClipId UploadStream(std::shared_ptr<const SoundStreamSource>) override { return ClipId{}; }
    float ClipLength(ClipId) const override { return 0; }
    VoiceId Play(ClipId, const VoiceParams&, bool) override { return VoiceId{}; }
    void Update(VoiceId, const VoiceParams&) override {}
    void Stop(VoiceId) override {}
    bool IsPlaying(VoiceId) const override { return false; }
    void SetListener(const ListenerParams&) override {}
    void SetReverb(const std::vector<ReverbParams>&) override {}
    void SetPaused(bool paused) override { journal_.push_back(paused ? "pause" : "resume"); }
    void EndFrame(float) override {}

  private:
    Journal& journal_;
};

class CountingRenderer final : public RenderBackend {
  public:
    explicit CountingRenderer(Journal& j) : journal_(j) {}
    std::string DeviceName() const override { return "Counting"; }
    MeshId UploadMesh(const MeshData&) override { return MeshId{}; }
    TextureId UploadTexture(const ImageData&) override { return TextureId{}; }
    void Draw(const RenderFrame&) override { journal_.push_back("draw"); }
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }

  private:
    Journal& journal_;
};

WindowEvents Background() {
    WindowEvents e;
    e.enterBackground = true;
    return e;
}
WindowEvents Foreground() {
    WindowEvents e;
    e.enterForeground = true;
    return e;
}

WorldOptions NoPhysics() {
    WorldOptions o;
    o.backends = false;
    return o;
}

class AppLifeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterProbe();
        auto w = std::make_unique<ScriptedWindow>(journal);
        window = w.get();
        engine().SetWindow(std::move(w));
        engine().prefs().Open(std::make_unique<CountingStorage>(journal));
        engine().audio().SetBackend(std::make_unique<CountingAudio>(journal));
        engine().render().SetBackend(std::make_unique<CountingRenderer>(journal));
        probe = world.Add<Probe>(world.Create("probe"));
        world.Step();
        journal.clear();
    }
    Engine& engine() { return world.engine(); }
    // One frame with the given events and real elapsed time; returns what the doubles saw in it.
    Journal Frame(WindowEvents events = {}, float realElapsed = 1.0f / 60.0f) {
        window->script.push_back(events);
        journal.clear();
        engine().Step(realElapsed);
        return journal;
    }

    Journal journal; // outlives the world, whose doubles write to it
    World world{NoPhysics()};
    ScriptedWindow* window = nullptr;
    Probe* probe = nullptr;
};

TEST_F(AppLifeTest, AwayTheAppStoresPausesAndStopsThenResumesWhereItWas) {
    // A setting changed since the last frame's commit must reach the store before the app can be killed.
    engine().prefs().SetInt("Kestrin_Volume", 7);
    const double timeBefore = engine().time();
    const int updatesBefore = probe->counter;

    EXPECT_EQ(Frame(Background()), (Journal{"commit Kestrin_Volume", "pause"}));
    EXPECT_TRUE(engine().appLife().away());
    const double timeAway = engine().time();
    EXPECT_FLOAT_EQ(float(timeAway - timeBefore), 1.0f / 60.0f); // the frame's own time, before it left

    // Away: frames go by (a desktop loop keeps polling) and nothing is drawn, presented or updated.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Frame({}, 2.0f), Journal{});
    EXPECT_EQ(engine().time(), timeAway);
    EXPECT_EQ(probe->counter, updatesBefore);

    // Back: the return frame carries the whole time away (a phone's loop blocks while away), and none of it
    // reaches the clock.
    EXPECT_EQ(Frame(Foreground(), 45.0f), (Journal{"resume", "draw", "present"}));
    EXPECT_FALSE(engine().appLife().away());
    EXPECT_EQ(engine().time(), timeAway);
    EXPECT_EQ(engine().deltaTime(), 0.0f);
    EXPECT_EQ(engine().unscaledDeltaTime(), 0.0f);
    EXPECT_EQ(probe->counter, updatesBefore + 1);

    // And then it runs on as before.
    EXPECT_EQ(Frame(), (Journal{"draw", "present"}));
    EXPECT_FLOAT_EQ(float(engine().time() - timeAway), 1.0f / 60.0f);
    EXPECT_EQ(probe->counter, updatesBefore + 2);
}

TEST_F(AppLifeTest, TheGamesOwnPauseOutlastsTheTimeAway) {
    engine().SetTimeScale(0);
    const double paused = engine().time();
    Frame(Background());
    Frame({}, 3.0f);
    Frame(Foreground(), 3.0f);
    Frame();
    EXPECT_EQ(engine().timeScale(), 0.0f);
    EXPECT_EQ(engine().time(), paused);
    engine().SetTimeScale(1);
    Frame();
    EXPECT_FLOAT_EQ(float(engine().time() - paused), 1.0f / 60.0f);
}

TEST_F(AppLifeTest, RepeatedOrCrossedEventsLeaveTheRightState) {
    // A second background event while away changes nothing; a foreground event while here neither.
    EXPECT_EQ(Frame(Foreground()), (Journal{"draw", "present"}));
    Frame(Background());
    EXPECT_EQ(Frame(Background()), Journal{}); // nothing left to commit, already paused
    EXPECT_EQ(Frame(Foreground()), (Journal{"resume", "draw", "present"}));

    // Away and back within one poll: the settings are stored, and the app plays on.
    engine().prefs().SetString("Kestrin_Scenes", "Facility");
    WindowEvents roundTrip;
    roundTrip.enterBackground = roundTrip.enterForeground = true;
    EXPECT_EQ(Frame(roundTrip), (Journal{"commit Kestrin_Scenes", "draw", "present"}));
    EXPECT_FALSE(engine().appLife().away());
}

TEST_F(AppLifeTest, FocusLossLeavesOnlyOnAPhone) {
    WindowEvents lost, gained;
    lost.focusLost = true;
    gained.focusGained = true;

    engine().appLife().focusLossLeaves = false; // a desktop window without focus plays on
    EXPECT_EQ(Frame(lost), (Journal{"draw", "present"}));
    EXPECT_FALSE(engine().appLife().away());

    engine().appLife().focusLossLeaves = true;
    engine().prefs().SetInt("Kestrin_Quality", 1);
    EXPECT_EQ(Frame(lost), (Journal{"commit Kestrin_Quality", "pause"}));
    EXPECT_EQ(Frame({}, 5.0f), Journal{});
    EXPECT_EQ(Frame(gained, 5.0f), (Journal{"resume", "draw", "present"}));
}

TEST_F(AppLifeTest, LowMemoryIsAWarningAndNothingElse) {
    WindowEvents low;
    low.lowMemory = true;
    const std::size_t before = engine().warnings().size();
    EXPECT_EQ(Frame(low), (Journal{"draw", "present"}));
    ASSERT_EQ(engine().warnings().size(), before + 1);
    EXPECT_EQ(engine().warnings().back(), "the system is low on memory");
    EXPECT_FALSE(engine().appLife().away());

    // Also while away, where it is the last word before the system may end the app.
    Frame(Background());
    Frame(low);
    EXPECT_EQ(engine().warnings().size(), before + 2);
}

TEST_F(AppLifeTest, AQuitWhileAwayIsStillHeard) {
    Frame(Background());
    WindowEvents quit;
    quit.quit = true;
    Frame(quit);
    EXPECT_TRUE(engine().app().quitRequested());
}

} // namespace
