// The executable as a newcomer meets it: --help and --version, what a wrong scene or argument says, the
// account's ending and the messages about preferences and input scripts.
#include "run.h"
#include "support/emulator.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace kestrin::testing;
namespace fs = std::filesystem;

namespace {

// Each call hands out an empty folder: remove_all drops whatever an earlier call with the same
// name, or an earlier process with the same number, left behind. A test that wants to keep its
// preferences between runs therefore calls this once and reuses the path.
std::string TempDir(const std::string& name) {
    fs::path d = fs::temp_directory_path() / ("kestrin-cli-" + std::to_string(::getpid())) / name;
    fs::remove_all(d);
    fs::create_directories(d);
    return d.string();
}

std::string Write(const std::string& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a child process started with the returned path reads the whole text.
    std::ofstream(path) << text;
    return path;
}

// Plain substring search, so brackets, dots and newlines in the expected text need no escaping,
// and a part with newlines in it also pins the order of the lines.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Demo(const char* name) { return std::string(KESTRIN_CONTENT_DIR) + "/demo/" + name; }

} // namespace

TEST(KestrinCommandLine, HelpExplainsEveryOptionWithItsDefaultTheScenesAndTheExitCodes) {
    RunResult r = RunKestrin({"--help"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each part is searched on its own, so the order of the help text is free. The spaces around "
    // Menu " and " Sample " keep them from matching inside a longer word.
    for (const char* part : {"--headless",
                             "--offscreen",
                             "--size WxH",
                             "--fullscreen",
                             "--frames N",
                             "--seconds S",
                             "--dt SECONDS",
                             "--input FILE",
                             "--record FILE",
                             "--seed N",
                             "--prefs FILE",
                             "--trace FILE",
                             "--dump FILE",
                             "--screenshot FILE",
                             "--shots DIR",
                             "--every S",
                             "--audio-out FILE",
                             "--content DIR",
                             "--quiet",
                             "--debug-lines",
                             "--load-frames N",
                             "--version",
                             "--verbose",
                             "(the default without a display; with one, a window)",
                             "default 600",
                             "default 1/60 s",
                             "default 1)",
                             "default 1280x720",
                             "Scenes in",
                             " Menu ",
                             " Sample ",
                             " ShadowBench",
                             "Exit status: 0",
                             "2 on a bad argument",
                             "3 when the scene cannot be loaded",
                             "\"keys\""})
        EXPECT_TRUE(Has(r.out, part)) << part << "\n" << r.out;

    RunResult v = RunKestrin({"--version"});
    EXPECT_EQ(v.status, 0) << v.out << v.err;
    // regex_match has to cover the whole output: "kestrin 1.2.3" and one newline pass, while a
    // second line or a missing third number fails.
    EXPECT_TRUE(std::regex_match(v.out, std::regex("kestrin [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << v.out;
}

TEST(KestrinCommandLine, BadArgumentsAndUnknownScenesSayWhatToGive) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* expect; // on standard error
    };
    // The first message lists the catalogue's scenes in alphabetical order, so a scene added to
    // the content folder has to be added here in its place. Status 3 stands for a scene that
    // cannot be loaded, 2 for a bad argument.
    const Case cases[] = {
        {{"--headless", "Nope"},
         3,
         "no scene \"Nope\" in the catalogue (scenes/Nope.json does not exist in the content folder); the "
         "scenes "
         "are: AudioTest, CharactersTest, Crowd, Facility, Menu, PlayerTest, ProgressTest, Sample, "
         "ScriptingTest, "
         "ShadowBench"},
        {{"--frames", "abc"}, 2, "--frames needs a whole number >= 0 (got \"abc\")"},
        {{"--frames", "3", "--seconds", "2"}, 2, "give --frames or --seconds, not both"},
        {{"--size", "1280"}, 2, "--size needs WIDTHxHEIGHT"},
        {{"--shots", "pics"}, 2, "--shots DIR and --every S go together"},
        {{"--headless", "--offscreen"}, 2, "give --headless or --offscreen, not both"},
        {{"--no-such-option"}, 2, "unknown option or a second scene: --no-such-option"},
        {{"Menu", "Facility"}, 2, "unknown option or a second scene: Facility"},
        {{"--frames"}, 2, "kestrin: --frames needs a value"},
    };
    // The first argument labels a failure, so every case needs at least one argument.
    for (auto& c : cases) {
        RunResult r = RunKestrin(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.err;
        EXPECT_TRUE(Has(r.err, c.expect)) << c.args[0] << ": " << r.err;
    }
}

// The first command's run: the account ends with how the run ended, why game time differs from frames x dt,
// and the files it wrote; it reads as a person would write it.
TEST(KestrinAccount, PlaythroughEndsWithItsOutcomeAndFilesAndReadsPlainly) {
    // The folder starts empty, so the run finds no saved progress that could change where it
    // begins or what it reports.
    std::string dir = TempDir("play");
    // At the default 1/60 s a frame, 40 s make 2400 frames. The 90 paused frames take 90/60 = 1.5
    // s off, which gives the 38.5 s of game time expected below.
    RunResult r =
        RunKestrin({"--headless", "--seconds", "40", "--input", Demo("playthrough.json"), "--prefs",
                    dir + "/prefs.db", "--trace", dir + "/trace.jsonl", "--dump", dir + "/dump.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The block is matched as one string, so its lines must follow each other with nothing in
    // between. On failure the last 600 characters are shown; the size is compared first because an
    // unsigned subtraction on a shorter output would wrap round and make substr throw.
    EXPECT_TRUE(
        Has(r.out, "the run ended after all its 2400 frames (--seconds 40), in scene Facility\n"
                   "game time 38.5 s, not 40 s (2400 frames of 1/60 s): the game was paused for 90 frames "
                   "(1.5 s), and paused game time stands still\n"
                   "files written:\n"
                   "  trace: " +
                       dir + "/trace.jsonl\n  state dump: " + dir + "/dump.json\n  preferences: " + dir +
                       "/prefs.db\n"))
        << r.out.substr(r.out.size() > 600 ? r.out.size() - 600 : 0);
    // The account only claims that the files were written; this looks for them on disk.
    EXPECT_TRUE(fs::exists(dir + "/trace.jsonl") && fs::exists(dir + "/dump.json") &&
                fs::exists(dir + "/prefs.db"));

    // No raw keys, no float noise, triggers named mover first, no line said twice in one frame.
    EXPECT_TRUE(Has(r.out, "saved the checkpoint: position (0, 0.98, -10.85), heading 0 degrees")) << r.out;
    EXPECT_TRUE(Has(r.out, "cleared the saved progress: the checkpoint, the level to continue")) << r.out;
    EXPECT_TRUE(Has(r.out, "Player enters Checkpoint 1")) << r.out;
    // "e-0" is found in a tiny number printed in scientific form, such as -4.4e-08. The last entry
    // is the wrong word order, with the trigger named before the one who enters it.
    for (const char* raw : {"KPX", "KRY", "Kestrin_Scenes", "e-0", "Emergency light trigger enters"})
        EXPECT_FALSE(Has(r.out, raw)) << raw;
    std::istringstream lines(r.out);
    std::set<std::string> seen;
    // insert reports false for a line already seen, and that fails only for lines starting with
    // "[", since rfind with position 0 looks at the start alone. Other lines may repeat. The set
    // spans the whole run, so the check means "in one frame" as long as the bracketed start
    // differs from frame to frame.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(seen.insert(line).second || line.rfind("[", 0) != 0)
            << "said twice in one frame: " << line;
}

TEST(KestrinAccount, AQuitAndAShortRunSayHowTheyEnded) {
    std::string dir = TempDir("quit");
    std::string script =
        Write(dir + "/quit.json",
              R"({"steps": [{"at": 0.5, "ui": [{"action": "click", "object": "mn_btn_quit"}]}]})");
    // No --frames is given, so the default of 600 applies. The click at 0.5 s falls after 0.5 x 60
    // = 30 frames, hence "30 of 600".
    RunResult q = RunKestrin({"--headless", "--input", script, "--prefs", dir + "/prefs.db", "Menu"});
    ASSERT_EQ(q.status, 0) << q.err;
    EXPECT_TRUE(Has(q.out, "the run ended when the game quit, after 30 of 600 frames, in scene Menu"))
        << q.out;

    // 10/60 s rounds to 0.17 s. Nothing was paused or cut here, so the game time line must carry
    // no "not ... s" part and lead straight to the list of files.
    RunResult s = RunKestrin({"--headless", "--frames", "10", "--prefs", dir + "/prefs.db", "Menu"});
    EXPECT_TRUE(Has(s.out, "the run ended after all its 10 frames (--frames 10), in scene Menu\n"
                           "game time 0.17 s (10 frames of 1/60 s)\nfiles written:\n  preferences: " +
                               dir + "/prefs.db\n"))
        << s.out;

    // Frames longer than 1/3 s count as 1/3 s: the account counts them and the time they lost.
    RunResult c =
        RunKestrin({"--headless", "--frames", "4", "--dt", "0.5", "--prefs", dir + "/prefs.db", "Menu"});
    EXPECT_TRUE(Has(c.out,
                    "game time 1.33 s, not 2 s (4 frames of 1/2 s): 4 frames longer than 1/3 s counted "
                    "as 1/3 s (0.67 s less)\n"))
        << c.out;
}

// Every run without --prefs shares one file: a run that would start from saved progress says so, naming it.
TEST(KestrinAccount, SavedProgressInTheSharedPreferencesFileIsNamedAtStart) {
    std::string home = TempDir("xdg");
    // XDG_DATA_HOME moves the shared preferences file to kestrin/prefs.db under the test's folder,
    // so the runs neither read nor change the progress of whoever runs the tests. All runs of this
    // test need the same setting to meet in one file.
    RunSetting env{{{"XDG_DATA_HOME", home}}, ""};
    std::string exe = KESTRIN_EXE;
    // The first run finds no preferences file and so has nothing to note. It must come before the
    // playthrough, which fills the file.
    RunResult fresh = RunProgram(exe, {"--headless", "--frames", "5", "Menu"}, env);
    ASSERT_EQ(fresh.status, 0) << fresh.err;
    EXPECT_FALSE(Has(fresh.out, "note:")) << fresh.out;
    // The 12 s of the playthrough are enough to enter Facility and reach a checkpoint; the note
    // expected from the next run names both.
    RunResult play = RunProgram(
        exe, {"--headless", "--seconds", "12", "--input", Demo("playthrough.json"), "--quiet"}, env);
    ASSERT_EQ(play.status, 0) << play.err;
    RunResult again = RunProgram(exe, {"--headless", "--frames", "5", "Facility"}, env);
    // rfind with position 0 gives 0 only if the output begins with this text, so the note has to
    // come before any other line.
    EXPECT_EQ(again.out.rfind("note: the preferences file " + home +
                                  "/kestrin/prefs.db holds saved progress (level to continue: Facility, a "
                                  "checkpoint), which this run starts from; give --prefs FILE",
                              0),
              0u)
        << again.out;
    // A named file is the user's own choice: nothing to point out.
    RunResult named =
        RunProgram(exe, {"--headless", "--frames", "5", "--prefs", home + "/kestrin/prefs.db"}, env);
    EXPECT_FALSE(Has(named.out, "note:")) << named.out;
}

// A preferences file that cannot grow, as on a full disk: the checkpoint the player reaches is kept for the
// run but never called saved.
TEST(KestrinAccount, ProgressThatCouldNotBeSavedIsNeverCalledSaved) {
    std::string dir = TempDir("full");
    // This run has no size limit and creates the preferences file, so the limited run below starts
    // with a file that exists and only fails to write more.
    RunResult made = RunKestrin({"--headless", "--frames", "3", "--prefs", dir + "/prefs.db", "Menu"});
    ASSERT_EQ(made.status, 0) << made.err;
    // The run alone has the file-size limit (its journal cannot take one page; its output goes through a
    // pipe) and inherits the ignored signal, so that writes past the limit fail instead of ending the run.
    std::vector<std::string> args = {"-c", "set -o pipefail; (ulimit -f 1 && exec \"$@\") | cat", "bash"};
    for (const std::string& a :
         CommandFor(KESTRIN_EXE, {"--headless", "--seconds", "12", "--input", Demo("playthrough.json"),
                                  "--prefs", dir + "/prefs.db"}))
        args.push_back(a);
    // An ignored signal stays ignored across fork and exec, whereas a handler function would be
    // reset to the default, which ends the process. With the signal ignored, a write past the
    // limit returns an error that the game can report.
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    RunResult r = RunProgram("/bin/bash", args);
    // Restored before the first ASSERT, which returns from the test at once on failure and would
    // leave the signal ignored for the tests that follow in this process.
    std::signal(SIGXFSZ, handler);
    // Failing to save is no reason to fail the run: the status stays 0 and only the messages tell
    // of it.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(Has(r.out, "saved the checkpoint")) << r.out;
    // Wider than the line above: it rules out any bracketed line that goes on with "saved",
    // whatever was saved. The expected "kept the checkpoint in memory only, not saved" does not
    // match it.
    EXPECT_FALSE(Has(r.out, "] saved ")) << r.out;
    EXPECT_TRUE(Has(r.out, "kept the checkpoint in memory only, not saved: position (")) << r.out;
    EXPECT_TRUE(Has(r.out, "warning: preferences could not be saved (")) << r.out;
    EXPECT_TRUE(Has(r.out, "progress is kept only in memory for now")) << r.out;
    EXPECT_TRUE(Has(r.out, "progress of this run was not saved: ")) << r.out;
}

TEST(KestrinAccount, PreferencesFileThatCannotBeCreatedIsSaidPlainlyAndTheRunGoesOn) {
    // New files cannot be created in /proc even by root, so the test also holds where it runs as
    // root and ordinary folder permissions would not stop the write.
    RunResult r = RunKestrin({"--headless", "--frames", "3", "--prefs", "/proc/x", "Menu"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Has(r.out, "warning: preferences file /proc/x cannot be created in /proc (")) << r.out;
    EXPECT_TRUE(Has(r.out, "preferences stay in memory for this run")) << r.out;
    EXPECT_FALSE(Has(r.out, "moved aside")) << r.out;
    // The account still has its preferences entry, but with this text in place of a path.
    EXPECT_TRUE(Has(r.out, "  preferences: kept in memory, no file written")) << r.out;
}

TEST(KestrinInputScript, ABadScriptExitsTwoAtTheFieldAndAnUnknownKeyIsAWarning) {
    std::string dir = TempDir("input");
    std::string bad =
        Write(dir + "/bad.json", "{\"steps\": [\n  {\"at\": \"soon\", \"keys\": [\"w\"]}\n]}\n");
    RunResult r = RunKestrin({"--headless", "--input", bad, "--prefs", dir + "/prefs.db", "Menu"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // Compared whole, not searched: this one line must be all that standard error holds.
    EXPECT_EQ(r.err, "kestrin: " + bad + ":2:10: /steps/0/at: expected a time in seconds, found a string\n");

    std::string typo =
        Write(dir + "/typo.json", R"({"steps": [{"from": 0, "to": 1, "keys": ["nosuchkey"]}]})");
    RunResult t =
        RunKestrin({"--headless", "--frames", "3", "--input", typo, "--prefs", dir + "/prefs.db", "Menu"});
    EXPECT_EQ(t.status, 0) << t.err;
    // Column 42 is the opening quote of "nosuchkey" in the one-line script. Unlike a field of the
    // wrong type, an unknown name leaves the status at 0 and is told on standard output.
    EXPECT_TRUE(Has(t.out, "warning: " + typo + ":1:42: /steps/0/keys/0: unknown key name \"nosuchkey\""))
        << t.out;
}

TEST(KestrinInputScript, ThousandsOfSetsInOneStepWarnOnceEachInTheScriptsOrder) {
    // A quarter good, the rest bad in three ways: no such object, a value of the wrong kind, a clip with no
    // file (which sets, and the clip then says it has no sound). One set a line, so each line names its set.
    std::string dir = TempDir("many_sets");
    // 2000 sets make 500 of each kind: 1000 refused sets in expected and 500 missing sounds in
    // clips. The two lists are kept apart because the clip warnings carry no script position, and
    // their order relative to the others is not tested.
    const int n = 2000;
    std::string script = "{\"steps\": [{\"frames\": 1, \"set\": [\n";
    std::vector<std::string> expected, clips;
    for (int i = 0; i < n; ++i) {
        std::string k = std::to_string(i), at = ":" + std::to_string(i + 2) + ":3: /steps/0/set/" + k + ": ";
        script += i ? ",\n  " : "  ";
        switch (i % 4) {
        // A good set adds nothing to either list, so a warning about it shows up as a wrong count
        // below.
        case 0:
            script +=
                R"({"object": "mn_camera", "component": "CameraDrift", "field": "period", "value": 30})";
            break;
        case 1:
            script += R"({"object": "ghost_)" + k +
                      R"(", "component": "CameraDrift", "field": "period", "value": 1})";
            expected.push_back(at + "no object \"ghost_" + k + "\"");
            break;
        case 2:
            script +=
                R"({"object": "mn_camera", "component": "CameraDrift", "field": "period", "value": "x"})";
            // The position is that of the whole set, at column 3, not that of the wrong value
            // inside it.
            expected.push_back(at + "CameraDrift.period: expected a number, found a string; nothing was set");
            break;
        default:
            script +=
                R"({"object": "mn_music", "component": "AudioSource", "field": "clip", "value": "missing_)" +
                k + R"(.ogg"})";
            clips.push_back("warning: clip \"missing_" + k + ".ogg\": no sound file ");
        }
    }
    std::string path = Write(dir + "/sets.json", script + "\n]}]}\n");
    RunResult r =
        RunKestrin({"--headless", "--frames", "3", "--input", path, "--prefs", dir + "/prefs.db", "Menu"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> sets, clipLines;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t w = line.find("warning: scripted input: " + path);
        // 25 is the length of "warning: scripted input: ", so the rest begins right behind the
        // path, with ":2:3:" or the like, as the entries of expected do. Changing that prefix
        // means changing this number.
        if (w != std::string::npos) sets.push_back(line.substr(w + 25 + path.size()));
        std::size_t c = line.find("warning: clip \"missing_");
        if (c != std::string::npos) clipLines.push_back(line.substr(c));
    }
    // Equal sizes are required before the loop indexes both lists. The count also catches a
    // warning given again in a later frame.
    ASSERT_EQ(sets.size(), expected.size());
    // Only the start of each line is compared, so a warning may go on after the expected text.
    // ASSERT stops at the first mismatch, since one shifted line would make all later ones fail
    // too.
    for (std::size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(sets[i].rfind(expected[i], 0), 0u) << "warning " << i << ": " << sets[i];
    ASSERT_EQ(clipLines.size(), clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i)
        ASSERT_EQ(clipLines[i].rfind(clips[i], 0), 0u) << clipLines[i];
}
