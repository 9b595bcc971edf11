// Runs are repeatable: the same scene, seed and input give a byte-identical trace, and a recorded run
// replayed from its recording gives the trace of the recorded run.
#include "run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

// The process id in the folder name keeps two test processes running at once out of each other's
// files. An existing folder is no error, so each call may create it again.
std::string Temp(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("kestrin-det-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return (d / name).string();
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A store left from an earlier run could feed saved values into this one and change its trace. The
// -wal and -shm files beside an SQLite database go too, since they can hold data not yet in the
// main file. Removing a file that does not exist is not an error.
std::string FreshStore(const std::string& name) {
    std::string p = Temp(name);
    for (const char* s : {"", "-wal", "-shm"})
        fs::remove(p + s);
    return p;
}

struct Traced {
    RunResult run;
    std::string trace;
};

// One headless run from an empty store, with its trace.
Traced Trace(const std::string& scene, const std::string& input, const std::string& frames,
             const std::string& tag, std::vector<std::string> extra = {}) {
    // The tag names both the trace and the store, so runs with different tags share neither.
    std::string trace = Temp(tag + ".trace");
    std::vector<std::string> a = {"--headless", "--quiet", "--seed",  "7",
                                  "--frames",   frames,    "--prefs", FreshStore(tag + ".db"),
                                  "--trace",    trace};
    if (!input.empty()) a.insert(a.end(), {"--input", input});
    a.insert(a.end(), extra.begin(), extra.end());
    a.push_back(scene);
    // RunKestrin returns only after the child has ended, so the trace is read when nothing writes
    // to it any longer.
    Traced t{RunKestrin(a), ""};
    t.trace = Slurp(trace);
    return t;
}

std::string Demo(const std::string& name) { return std::string(KESTRIN_CONTENT_DIR) + "/demo/" + name; }

// The first line that differs, for a readable failure.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string l1, l2;
    for (int n = 1;; ++n) {
        // Both streams are read in every round, before either result is tested, so they stay on
        // the same line number.
        bool m1 = static_cast<bool>(std::getline(x, l1)), m2 = static_cast<bool>(std::getline(y, l2));
        if (!m1 && !m2) return "";
        if (!m1 || !m2 || l1 != l2) return "line " + std::to_string(n) + ":\n  " + l1 + "\n  " + l2;
    }
}

} // namespace

TEST(Determinism, EachSceneWithTheSameSeedAndInputGivesTheSameTraceTwice) {
    struct Case {
        std::string scene, input, frames;
    } cases[] = {
        {"Menu", Demo("playthrough.json"), "2400"}, // the whole playthrough, Menu to the reload
        {"PlayerTest", Demo("player_walk.json"), "900"},
        {"AudioTest", Demo("audio_walk.json"), "600"},
        {"Sample", Demo("sample_walk.json"), "600"},
        {"ScriptingTest", Demo("scripting_walk.json"), "900"},
        {"CharactersTest", "", "600"},
        {"ProgressTest", "", "300"},
        {"Facility", "", "300"},
        {"ShadowBench", "", "60"},
    };
    for (auto& c : cases) {
        Traced a = Trace(c.scene, c.input, c.frames, c.scene + "-a");
        Traced b = Trace(c.scene, c.input, c.frames, c.scene + "-b");
        ASSERT_EQ(a.run.status, 0) << c.scene << ": " << a.run.err;
        ASSERT_EQ(b.run.status, 0) << c.scene << ": " << b.run.err;
        // A trace file that was never written reads as an empty string, and two of those would
        // compare equal.
        EXPECT_GT(a.trace.size(), 0u) << c.scene;
        // Comparing inside EXPECT_TRUE keeps gtest from printing two whole traces; FirstDifference
        // runs only on a failure.
        EXPECT_TRUE(a.trace == b.trace)
            << c.scene << ": the traces differ at " << FirstDifference(a.trace, b.trace);
    }
}

TEST(Replay, ARecordedRunReplayedFromItsRecordingGivesTheSameTrace) {
    struct Case {
        std::string scene, input, frames;
    } cases[] = {
        {"Menu", Demo("playthrough.json"), "2400"},
        {"PlayerTest", Demo("player_walk.json"), "900"},
        {"ScriptingTest", Demo("scripting_walk.json"), "900"},
    };
    for (auto& c : cases) {
        std::string recording = Temp(c.scene + ".recording.json");
        // The live run takes the demo script and writes the recording; the replay below gets that
        // recording as its input, with the same scene, frame count and seed.
        Traced live = Trace(c.scene, c.input, c.frames, c.scene + "-live", {"--record", recording});
        ASSERT_EQ(live.run.status, 0) << live.run.err;
        Traced replay = Trace(c.scene, recording, c.frames, c.scene + "-replay");
        ASSERT_EQ(replay.run.status, 0) << replay.run.err;
        EXPECT_GT(live.trace.size(), 0u);
        EXPECT_TRUE(live.trace == replay.trace)
            << c.scene << ": the replay differs at " << FirstDifference(live.trace, replay.trace);
    }
    // The playthrough's recording holds what it did: the menu clicks and the walk.
    std::string rec = Slurp(Temp("Menu.recording.json"));
    // The search is for exact text, so it also relies on the recording being written without
    // spaces around the colons.
    EXPECT_NE(rec.find(R"("object":"mn_btn_new")"), std::string::npos);
    EXPECT_NE(rec.find(R"("keys":["w"])"), std::string::npos);
}
