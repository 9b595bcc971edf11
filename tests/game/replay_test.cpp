// A session in a window replays without one: frames of uneven length (some past the 1/3 s cap), live keys,
// the level's background load finishing whenever its thread does, and the window closed at the end, all
// recorded and replayed headless through the executable's frame loop to the same events, frame for frame.
#include "backends/install.h"
#include "frame_loop.h"
#include "game.h"
#include "platform/input.h"
#include "platform/input_record.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "platform/window_backend.h"
#include "support/world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

using namespace kestrin;

namespace {

// A window whose person walks forward for a while and closes it at a given frame.
class ScriptedWindow final : public WindowBackend {
  public:
    explicit ScriptedWindow(long closeAt) : closeAt_(closeAt) {}
    void Poll(DeviceState& live, WindowEvents& events) override {
        ++polls_;
        if (polls_ >= 420 && polls_ < 470) live.keys.push_back("w");
        if (polls_ % 97 == 0) live.mouseDelta = Vector2(3, -1);
        if (polls_ == closeAt_) events.quit = true;
    }
    void SetCursorLock(bool) override {}
    void Present() override {}
    int width() const override { return 1280; }
    int height() const override { return 720; }

  private:
    long closeAt_;
    long polls_ = 0;
};

struct Session {
    std::vector<std::string> events;
    long frames = 0;
};

std::string Line(const TraceEvent& e) {
    nlohmann::json j = {{"frame", e.frame}, {"time", e.time}, {"event", e.kind}};
    for (auto& [k, v] : e.fields)
        j[k] = v;
    return j.dump();
}

// The Menu with the demo's scripted menu clicks (new game at 2.5 s of the clock), into the Facility.
Session Play(RunMode mode, const std::string& input, const std::string& record, long closeAt) {
    RegisterGameComponents();
    EngineConfig cfg;
    cfg.contentDir = kestrin::testing::ContentDir();
    Engine engine(cfg);
    InstallBackends(engine);
    engine.prefs().Open(nullptr);
    if (mode == RunMode::Windowed) engine.SetWindow(std::make_unique<ScriptedWindow>(closeAt));
    Session s;
    engine.AddListener([&](const TraceEvent& e) { s.events.push_back(Line(e)); });
    std::string err;
    EXPECT_TRUE(engine.input().LoadScript(input, &err)) << err;
    std::unique_ptr<InputRecorder> recorder;
    if (!record.empty()) {
        recorder = std::make_unique<InputRecorder>(record);
        engine.input().SetRecorder(recorder.get());
    }
    EXPECT_TRUE(engine.scenes().LoadNow("Menu", &err)) << err;
    Options o;
    o.mode = mode;
    engine.scenes().HoldBackgroundLoads(0);
    // Frames of 11 to 47 ms, and every 40th a stall of half a second (counted as 1/3 s). A window's frames
    // take real time too, in which the level's build thread gets on as it will; by frame 400 it is done.
    double now = 0;
    long tick = 0;
    auto clock = [&] {
        ++tick;
        if (mode == RunMode::Windowed) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (tick == 400) engine.scenes().WaitForBackgroundBuilds();
        }
        now += tick % 40 == 0 ? 0.5 : 0.011 + 0.006 * static_cast<double>(tick % 7);
        return now;
    };
    s.frames = RunFrameLoop(engine, o, {}, clock);
    if (recorder) {
        engine.input().SetRecorder(nullptr);
        recorder->Finish();
    }
    return s;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(LiveReplay, AWindowedSessionReplaysHeadlessToTheSameEventsFrameForFrame) {
    std::string recording = kestrin::testing::TempPath("live-session.json");
    std::string menu = kestrin::testing::ContentDir() + "/demo/playthrough.json";
    Session live = Play(RunMode::Windowed, menu, recording, 900);
    ASSERT_EQ(live.frames, 900) << "the window was closed in frame 900";

    std::string text = Slurp(recording);
    for (const char* part :
         {"\"frameTimes\":[", "\"loads\":[", "\"window\":{\"quit\":true}", "\"keys\":[\"w\"]"})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    Session replay = Play(RunMode::Headless, recording, "", 0);
    EXPECT_EQ(replay.frames, live.frames);
    bool activated = false, quit = false;
    for (auto& e : live.events) {
        activated = activated || (e.find(R"("event":"scene_activated")") != std::string::npos &&
                                  e.find(R"("scene":"Facility")") != std::string::npos);
        quit = quit || e.find(R"("event":"quit")") != std::string::npos;
    }
    EXPECT_TRUE(activated) << "the session reached the level";
    EXPECT_TRUE(quit);
    ASSERT_EQ(replay.events.size(), live.events.size());
    for (std::size_t i = 0; i < live.events.size(); ++i)
        ASSERT_EQ(replay.events[i], live.events[i]) << "event " << i;
}
