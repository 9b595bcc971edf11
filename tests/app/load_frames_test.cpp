// --load-frames from outside: the demo's menu load held for a number of frames, and bad counts refused.
#include "run.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace kestrin::testing;

namespace {

struct Seen {
    long activated = -1; // frame in which the level became active
    long delayShown = -1;
};

// The first seconds of the demo playthrough: "new game" starts the level's background load, and the level
// becomes active after the loader's delay screen.
Seen RunMenu(const std::string& loadFrames) {
    std::string base = "/tmp/kestrin-load-frames-" + std::to_string(::getpid());
    std::remove((base + ".db").c_str());
    std::vector<std::string> args{
        "--headless", "--seconds",
        "6.5",        "--quiet",
        "--prefs",    base + ".db",
        "--trace",    base + ".jsonl",
        "--input",    std::string(KESTRIN_SOURCE_DIR) + "/content/demo/playthrough.json"};
    if (!loadFrames.empty()) args.insert(args.end(), {"--load-frames", loadFrames});
    RunResult r = RunKestrin(args);
    EXPECT_EQ(r.status, 0) << r.err;
    Seen seen;
    std::ifstream in(base + ".jsonl");
    for (std::string line; std::getline(in, line);) {
        auto j = nlohmann::json::parse(line);
        if (j["event"] == "scene_activated" && j["scene"] == "Facility" && seen.activated < 0)
            seen.activated = j["frame"];
        if (j["event"] == "shown" && j["object"] == "Delay Screen" && seen.delayShown < 0)
            seen.delayShown = j["frame"];
    }
    std::remove((base + ".db").c_str());
    std::remove((base + ".jsonl").c_str());
    return seen;
}

} // namespace

TEST(KestrinLoadFrames, HoldsTheLevelLoadForItsFrames) {
    // "New game" is pressed in frame 150 of the playthrough.
    Seen plain = RunMenu("");
    EXPECT_EQ(plain.delayShown, 151) << "without a hold the build is ready in the next frame";
    ASSERT_GT(plain.activated, plain.delayShown) << "active once the delay screen's three seconds are over";
    EXPECT_NEAR(plain.activated - plain.delayShown, 180, 2);
    // Held: 0.9 at the end of the fourth frame, read in the fifth, which holds the activation for the same
    // full delay.
    Seen held = RunMenu("4");
    EXPECT_EQ(held.delayShown, 154) << "the bar full the frame after the hold";
    EXPECT_EQ(held.activated - held.delayShown, plain.activated - plain.delayShown);
    Seen zero = RunMenu("0");
    EXPECT_EQ(zero.delayShown, plain.delayShown);
    EXPECT_EQ(zero.activated, plain.activated);
}

TEST(KestrinLoadFrames, RefusesWhatIsNotAFrameCount) {
    for (const char* bad : {"-1", "2.5", "many", "1e12"}) {
        RunResult r = RunKestrin({"--headless", "--frames", "1", "--quiet", "--load-frames", bad});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("--load-frames needs"), std::string::npos) << bad << ": " << r.err;
    }
}
