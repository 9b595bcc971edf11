// The executable under hostile input: every refusal is a clear message and an exit status, never an abort
// or a hang.
#include "run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

// Unlike TempDir in cli_test.cpp, this does not clear anything, so a caller that needs a fresh
// file removes it first. Both use the same base folder name, so their names must differ if the two
// files' tests run in one process.
std::string Temp(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("kestrin-cli-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return (d / name).string();
}

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A copy of the parts of the content folder a small run reads, with one file replaced.
std::string ContentWith(const std::string& name, const std::string& file, const std::string& text) {
    fs::path root = Temp(name);
    // Needed for a second use of the same name: copy_file and create_symlink both throw when their
    // target already exists.
    fs::remove_all(root);
    for (const char* f : {"tags.json", "input.json"}) {
        fs::create_directories((root / f).parent_path());
        fs::copy_file(fs::path(KESTRIN_CONTENT_DIR) / f, root / f);
    }
    Write(root / "scenes/Tiny.json", R"({"objects": [{"id": "a"}]})");
    // Written last, so that the given file wins over the copied settings and over Tiny.json, which
    // a caller may name as well.
    Write(root / file, text);
    return root.string();
}

// The preferences file is shared by the runs that use these arguments; a test that depends on
// fresh progress names its own store instead.
std::vector<std::string> Args(std::vector<std::string> extra) {
    std::vector<std::string> a = {"--headless", "--frames", "5", "--prefs", Temp("cli.db")};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
}

} // namespace

TEST(KestrinHostile, BadInputScriptsExitTwoWithTheirPlace) {
    std::string fifo = Temp("input.fifo");
    fs::remove(fifo);
    // mkfifo fails if the name exists, hence the remove before it. Opening a pipe that has no
    // writer would block, so the game has to refuse it by its kind before reading.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string huge = Temp("huge.json");
    // A double ends near 1.8e308, so the parser itself refuses 1e330 and gives only line and
    // column. 1e30 and 1e20 below are valid doubles that are too large for their fields, so those
    // messages also name the field.
    Write(huge, R"([{"at": 1e330}])");
    std::string frames = Temp("frames.json");
    Write(frames, R"([{"frames": 1e30, "keys": ["w"]}])");
    std::string touch = Temp("touch.json");
    // These scripts are a bare array of steps, without the "steps" object, so the field paths
    // begin with /0 instead of /steps/0.
    Write(touch, R"([{"at": 0.1, "touches": [{"id": 1e20, "position": [1, 2]}]}])");
    struct Case {
        std::string input, expect;
    } cases[] = {
        {"/dev/zero", "kestrin: /dev/zero: is not a regular file"},
        {fifo, "input.fifo: is not a regular file"},
        {huge, "huge.json: line 1, column 9: a number beyond the range of a double"},
        {frames, "frames.json:1:13: /0/frames: expected a frame number (a whole number >= 0), found 1e+30"},
        {touch,
         "touch.json:1:33: /0/touches/0/id: expected a finger number (a whole number in the range of an "
         "int), found 1e+20"},
    };
    for (auto& c : cases) {
        RunResult r = RunKestrin(Args({"--input", c.input, "Menu"}), 60);
        EXPECT_EQ(r.status, 2) << c.input << "\n" << r.err;
        EXPECT_NE(r.err.find(c.expect), std::string::npos) << r.err;
    }
    RunResult r = RunKestrin({"--headless", "--frames", "1e30"}, 60);
    EXPECT_EQ(r.status, 2) << r.err;
}

TEST(KestrinHostile, BadLevelFilesExitThreeWithTheirPlace) {
    std::string level = Temp("huge_level.json");
    // The position is again a number that no double can hold, this time in a level, where the
    // status is 3 instead of 2.
    Write(level, R"({"objects": [{"id": "a", "position": [0, 1e330, 0]}]})");
    RunResult r = RunKestrin(Args({level}), 60);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("huge_level.json: "), std::string::npos) << r.err;
    // Only a status other than 0 is asked for here; which refusal it is stays open.
    r = RunKestrin(Args({"/dev/zero.json"}), 60);
    EXPECT_NE(r.status, 0) << r.out << r.err;
    // A scene of the catalogue that is a link out of the content folder is not opened.
    std::string content = ContentWith("linked", "scenes/Tiny.json", R"({"objects": []})");
    std::string outside = Temp("outside.json");
    Write(outside, R"({"objects": [{"id": "secret"}]})");
    // The link's target is a readable, well-formed level beside the content folder, so the refusal
    // can only come from where the link leads, not from what it holds.
    fs::create_symlink(outside, fs::path(content) / "scenes/Out.json");
    r = RunKestrin(Args({"--content", content, "Out"}), 60);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("refused scene \"Out\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("leads outside the content folder"), std::string::npos) << r.err;
}

// Damaged project files of the content folder are warnings; the run goes on.
TEST(KestrinHostile, DamagedProjectFilesAreWarningsNotAborts) {
    struct Case {
        std::string file, text, expect;
    } cases[] = {
        {"tags.json", R"({"tags": ["Player", 1e330]})", "tags.json: "},
        {"input.json", R"({"axes": [{"name": "Horizontal", "deadZone": "wide"}]})",
         "input.json: /axes/0/deadZone: expected a number"},
        {"input.json", R"({"axes": [{"name": "Horizontal", "sensitivity": 1e330}]})", "input.json: "},
        {"input.json", R"({"buttons": [{"name": "Fire1", "keys": 5}]})",
         "input.json: /buttons/0/keys: expected a name or an array of names"},
    };
    int n = 0;
    for (auto& c : cases) {
        // The counter gives each case its own folder, damaged0 to damaged3, as input.json occurs
        // three times and could not tell them apart.
        std::string content = ContentWith("damaged" + std::to_string(n++), c.file, c.text);
        RunResult r = RunKestrin(Args({"--content", content, "Tiny"}), 60);
        EXPECT_EQ(r.status, 0) << c.file << ": " << r.err;
        // Settings files are named as they sit in the content folder.
        EXPECT_NE(r.out.find("warning: " + c.expect), std::string::npos) << r.out;
    }
}

// A moment of the script fires whatever the frame time, so the playthrough leaves the Menu at any --dt.
TEST(KestrinHostile, ThePlaythroughLeavesTheMenuAtUnevenFrameTimes) {
    // A moment may fall between two frames: at 0.0166 s, 30 frames reach 0.498 s and 31 reach
    // 0.5146 s, so none lands on 0.5 s. A script that waited for an exact match would miss it.
    for (const char* dt : {"0.0166", "0.01", "0.02"}) {
        std::string store = Temp(std::string("dt") + dt + ".db");
        // Progress left in the store could change where the run starts, so each frame time gets
        // its own store, removed beforehand.
        fs::remove(store);
        RunResult r = RunKestrin({"--headless", "--seconds", "6", "--dt", dt, "--prefs", store, "--input",
                                  std::string(KESTRIN_CONTENT_DIR) + "/demo/playthrough.json"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("scene Facility is now active"), std::string::npos) << "--dt " << dt << "\n"
                                                                                 << r.out;
    }
}
