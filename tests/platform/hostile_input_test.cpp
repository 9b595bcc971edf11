// Hostile input: files that are not regular files, links out of the content folder, numbers out of range,
// wrong-typed settings, moments of a script between frames, a store that refuses writes, and the recorder.
#include "platform/input.h"
#include "platform/input_record.h"
#include "platform/json_util.h"
#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace kestrin;
using kestrin::testing::TempPath;
using kestrin::testing::World;
using kestrin::testing::WorldOptions;
namespace fs = std::filesystem;

namespace {

// Makes the folders first, since opening an output stream does not create them. The unnamed stream
// closes at the end of its statement, so the file is complete on return.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Removing first lets a test run again, as creating a link over an existing name throws. The
// target is stored as given, so a relative one is resolved from the link's own folder and not from
// the working directory.
void Link(const fs::path& target, const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::remove(at);
    fs::create_symlink(target, at);
}

// Opening a FIFO for reading normally blocks until a writer appears, so a loader that opened it
// before checking its kind would hang the test. The assertion leaves only this helper, not the
// calling test.
void Fifo(const fs::path& at) {
    fs::create_directories(at.parent_path());
    fs::remove(at);
    ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
}

// A small content folder, with a file outside it that links inside try to reach.
struct Content {
    fs::path root, outside;
    explicit Content(const std::string& name) {
        // Clears what an earlier run left, including its links and FIFOs, so the folder holds only
        // what this run puts there.
        fs::path base = TempPath(name);
        fs::remove_all(base);
        root = base / "content";
        outside = base / "outside.json";
        // Real content files are copied in, so the tests can show that ordinary settings and a
        // mixer still load from this folder.
        for (const char* f : {"tags.json", "input.json", "audio/mixers/Interior.json"}) {
            fs::create_directories((root / f).parent_path());
            fs::copy_file(fs::path(kestrin::testing::ContentDir()) / f, root / f);
        }
        Write(root / "scenes/Tiny.json", R"({"objects": [{"id": "a"}]})");
        // This is a valid level, so when it is refused through a link the reason must be its place
        // and not its contents.
        Write(outside, R"({"objects": [{"id": "secret"}]})");
    }
    // The body is spliced in right after the id, so it must be empty or start with a comma, as in
    // , "components": [...].
    std::string Level(const std::string& body) const { return R"({"objects": [{"id": "a")" + body + "}]}"; }
};

std::string Script(const std::string& name, const std::string& text) {
    std::string p = TempPath(name);
    Write(p, text);
    return p;
}

// Looks for part of the message in the events the world has gathered, so the caller need not know
// the full wording.
bool HasWarning(const World& w, const std::string& text) {
    for (auto& e : w.events())
        if (e.kind == "warning" && e.Get("message").find(text) != std::string::npos) return true;
    return false;
}

// Counts in the world's events and not in the engine's own list of warnings, which is capped; the
// long-run test compares the two.
std::size_t Warnings(const World& w, const std::string& text) {
    std::size_t n = 0;
    for (auto& e : w.events())
        if (e.kind == "warning" && e.Get("message").find(text) != std::string::npos) ++n;
    return n;
}

} // namespace

TEST(HostileFiles, OnlyRegularFilesUpToTheLimitAndInsideTheirFolderAreRead) {
    Content c("reads");
    fs::path big = c.root / "big.json";
    { std::ofstream(big) << "[]"; }
    // One byte over the limit, the smallest size that must be refused.
    fs::resize_file(big, jsonutil::kMaxFileBytes + 1); // sparse: no disk used
    Fifo(c.root / "fifo.json");
    // Reading this device never reaches an end, so the check has to come before the read and
    // cannot rely on the file's size.
    Link("/dev/zero", c.root / "zero.json");
    Link(c.outside, c.root / "out.json");
    Write(c.root / "sub/ok.json", "[1]");
    // A relative link whose target stays inside the folder, the counterpart to the refused links
    // above.
    Link("sub/ok.json", c.root / "in.json");
    // An empty folder means no containment check. That is why zero.json appears twice: with a
    // folder it is refused for leading outside, without one for not being a regular file.
    struct Case {
        std::string path, folder, expect;
    } cases[] = {
        {"/dev/zero", "", "/dev/zero: is not a regular file"},
        {(c.root / "fifo.json").string(), "", "fifo.json: is not a regular file"},
        {(c.root / "zero.json").string(), c.root.string(), "zero.json: leads outside the folder"},
        {(c.root / "zero.json").string(), "", "zero.json: is not a regular file"},
        {c.root.string(), "", "is not a regular file"},
        {big.string(), "", "big.json: file is larger than the limit of 67108864 bytes"},
        {(c.root / "out.json").string(), c.root.string(), "out.json: leads outside the folder"},
        {(c.root / "missing.json").string(), c.root.string(), "missing.json: cannot be read"},
    };
    for (auto& k : cases) {
        std::string err;
        EXPECT_FALSE(jsonutil::ReadText(k.path, &err, k.folder)) << k.path;
        EXPECT_NE(err.find(k.expect), std::string::npos) << err;
    }
    std::string err;
    // The check is on where the link ends up, not on its being a link, so this one must be read
    // and give the text of sub/ok.json.
    auto j = jsonutil::ReadFile((c.root / "in.json").string(), &err, c.root.string());
    ASSERT_TRUE(j) << err; // a link that stays inside is followed
    EXPECT_EQ(j->dump(), "[1]");
    // Out of the range of a double: a located error, not an escaping exception.
    EXPECT_FALSE(jsonutil::Parse("{\"a\": [1, 1e330]}", "x.json", &err));
    // Column 11 is the first character of 1e330, so the error points at the number and not at the
    // enclosing array.
    EXPECT_NE(err.find("x.json: line 1, column 11: a number beyond the range of a double"), std::string::npos)
        << err;
}

TEST(HostileFiles, LinksOutOfTheContentFolderAreRefusedForScenesIncludesAndAssets) {
    Content c("links");
    Link(c.outside, c.root / "scenes/Out.json");
    Link(c.outside, c.root / "frag_out.json");
    Link("/dev/zero", c.root / "frag_zero.json");
    Fifo(c.root / "frag_fifo.json");
    Link(c.outside, c.root / "audio/mixers/Out.json");
    Write(c.root / "frag_ok.json", R"({"objects": [{"id": "b"}]})");
    WorldOptions o;
    // Makes the prepared folder the world's content folder, so scene names, includes and assets
    // are all resolved inside it.
    o.contentDir = c.root.string();
    World w(o);
    std::string err;
    EXPECT_FALSE(w.engine().scenes().LoadNow("Out", &err));
    EXPECT_NE(err.find("refused scene \"Out\""), std::string::npos) << err;
    EXPECT_NE(err.find("leads outside the content folder"), std::string::npos) << err;
    // A scene named in level data (SceneTo) goes through the same catalogue.
    auto op = w.engine().scenes().LoadSceneAsync("Out");
    // A refused load must come back finished, or code waiting for the operation would wait for
    // ever. The refusal shows as a warning, since this call takes no error string.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(HasWarning(w, "refused scene \"Out\""));

    // The links fail for leading outside even when the target is a device, while the FIFO lies
    // inside the folder and is caught by its kind.
    struct Case {
        std::string level, expect;
    } cases[] = {
        {R"({"include": ["frag_out.json"], "objects": []})",
         "/include/0: included file frag_out.json: leads outside the folder"},
        {R"({"include": ["frag_zero.json"], "objects": []})", "frag_zero.json: leads outside the folder"},
        {R"({"include": ["frag_fifo.json"], "objects": []})", "frag_fifo.json: is not a regular file"},
        {c.Level(R"(, "components": [{"type": "AudioSource", "mixer": "audio/mixers/Out.json"}])"),
         "mixer: asset \"audio/mixers/Out.json\""},
    };
    for (auto& k : cases) {
        EXPECT_FALSE(w.LoadText(k.level, &err)) << k.level;
        EXPECT_NE(err.find(k.expect), std::string::npos) << err;
    }
    // The same kinds of reference must load when they stay inside, which shows that the refusals
    // above come from the links and not from includes or mixers as such.
    EXPECT_TRUE(w.LoadText(R"({"include": ["frag_ok.json"], "objects": []})", &err)) << err;
    EXPECT_TRUE(w.LoadText(
        c.Level(R"(, "components": [{"type": "AudioSource", "mixer": "audio/mixers/Interior.json"}])"), &err))
        << err;
}

TEST(HostileFiles, WrongTypedInputSettingsAreLocatedAndKeepTheBindings) {
    Content c("settings");
    // The input system is built directly on a bare engine; loading settings needs no world or
    // level.
    Engine engine{EngineConfig{}};
    InputSystem in(engine);
    std::string err;
    ASSERT_TRUE(in.LoadSettings((c.root / "input.json").string(), &err)) << err;
    // Cancel comes from the copied settings and is the marker for the cases below. Without this
    // check, a later pass could not be told from a button that was always reported.
    ASSERT_TRUE(in.HasButton("Cancel"));
    // 1e300 is a valid double outside the accepted range, so it is located by its path in the
    // JSON. 1e330 already fails in the parser, so that case expects only the file name.
    struct Case {
        std::string json, expect;
    } cases[] = {
        {R"({"axes": [{"name": "H", "deadZone": "wide"}]})", "/axes/0/deadZone: expected a number"},
        {R"({"axes": [{"name": "H", "sensitivity": 1e300}]})",
         "/axes/0/sensitivity: expected a number in the range"},
        {R"({"axes": [{"name": "H", "invert": 1}]})", "/axes/0/invert: expected true or false"},
        {R"({"axes": [{"name": "H", "mouse": 3}]})", "/axes/0/mouse: expected a string"},
        {R"({"axes": [{"name": "H", "positive": [1]}]})", "/axes/0/positive: expected a name or an array"},
        {R"({"buttons": [{"name": "B", "keys": {"a": 1}}]})", "/buttons/0/keys: expected a name or an array"},
        {R"({"buttons": [{"name": 7}]})", "/buttons/0: expected an object with a \"name\""},
        {R"({"axes": [{"name": "H", "deadZone": 1e330}]})", "bad.json: "},
    };
    for (auto& k : cases) {
        std::string p = Script("bad.json", k.json);
        EXPECT_FALSE(in.LoadSettings(p, &err)) << k.json;
        EXPECT_NE(err.find(k.expect), std::string::npos) << err;
        // None of the bad files mentions Cancel, so finding it after each one shows that the old
        // bindings were not cleared before the new file was checked.
        EXPECT_TRUE(in.HasButton("Cancel")) << "a refused file keeps the bindings in use";
    }
}

TEST(HostileScripts, FrameNumbersTouchIdsAndValuesOutOfRangeAreLocatedErrors) {
    // These scripts are a bare array of steps, so the places start at /0 and not at /steps/0. 1e30
    // is a whole number and is refused for its size, while 2.5 is in range and is refused for its
    // fraction.
    struct Case {
        std::string steps, expect;
    } cases[] = {
        {R"([{"frames": 1e30, "keys": ["w"]}])",
         "/0/frames: expected a frame number (a whole number >= 0), found 1e+30"},
        {R"([{"frames": -1.5, "keys": ["w"]}])",
         "/0/frames: expected a frame number (a whole number >= 0), found -1.5"},
        {R"([{"frames": -3, "keys": ["w"]}])",
         "/0/frames: expected a frame number (a whole number >= 0), found -3"},
        {R"([{"frames": 2}, {"frames": [0, 1e30]}])",
         "/1/frames/1: expected a frame number (a whole number >= 0), found 1e+30"},
        {R"([{"at": 1, "touches": [{"id": 1e20}]}])",
         "/0/touches/0/id: expected a finger number (a whole number in the range of an int), found 1e+20"},
        {R"([{"at": 1, "touches": [{"id": 2.5}]}])",
         "/0/touches/0/id: expected a finger number (a whole number in the range of an int), found 2.5"},
        {R"([{"at": 1, "gamepad": {"leftX": 1e300}}])",
         "/0/gamepad/leftX: expected an axis value in the range of a float, found 1e+300"},
        {R"([{"at": 1, "keys": ["w"]}, {"at": 1e330}])", "script.json: "},
    };
    Engine engine{EngineConfig{}};
    for (auto& k : cases) {
        // A new input system for each case, so no script state carries over from the one before.
        InputSystem in(engine);
        std::string err;
        EXPECT_FALSE(in.LoadScript(Script("script.json", k.steps), &err)) << k.steps;
        EXPECT_NE(err.find(k.expect), std::string::npos) << err;
    }
    // Values at the edge must still load: 9007199254740992 is 2 to the 53rd, up to which a double
    // holds whole numbers exactly, 4.0 is whole despite its decimal point, and -2147483648 is the
    // lowest 32-bit int.
    InputSystem in(engine);
    std::string err;
    EXPECT_TRUE(in.LoadScript(Script("script.json", R"([{"frames": [3, 9007199254740992]}, {"frames": 4.0,
        "touches": [{"id": -2147483648}]}])"),
                              &err))
        << err;
}

// A moment of a script fires once, in the first frame whose time reaches it, whatever the frame time.
TEST(HostileScripts, AMomentFiresInTheFirstFrameThatReachesIt) {
    // Some of these steps meet 0.5 almost exactly and others jump over it: 0.0166 goes from 0.498
    // to 0.5146, and 0.3 goes from 0.3 to 0.6. A test for equal times would miss the second kind.
    for (float dt : {0.0166f, 0.01f, 0.02f, 1.0f / 60.0f, 0.3f}) {
        World w;
        std::string err;
        ASSERT_TRUE(w.engine().input().LoadScript(
            Script("moment.json", R"([{"at": 0.5, "keys": ["x"]}, {"from": 1.0, "keys": ["y"]}])"), &err))
            << err;
        int framesX = 0, framesY = 0;
        // -1 stands for a key that was never seen, and it also fails the lower bounds at the end.
        // The clock is a double that sums the same float step the world is given.
        double firstX = -1, firstY = -1, prev = 0;
        double clock = 0;
        for (int i = 0; clock < 2.0; ++i) {
            w.Step(1, dt);
            clock += dt;
            if (w.engine().input().GetKey("x")) {
                if (framesX++ == 0) firstX = clock;
                // prev is the clock at the end of the frame before, so if it had already reached
                // 0.5, the key came at least one frame late.
                EXPECT_LT(prev, 0.5) << "dt " << dt << ": not the first frame reaching 0.5";
            }
            if (w.engine().input().GetKey("y") && framesY++ == 0) firstY = clock;
            prev = clock;
        }
        EXPECT_EQ(framesX, 1) << "dt " << dt;
        // The second step has a "from" and no "to", and it too must last a single frame and not
        // hold the key down to the end.
        EXPECT_EQ(framesY, 1) << "dt " << dt;
        // The small allowance is needed because a float step can be a little short: fifty steps of
        // 0.01f add up to just under 0.5.
        EXPECT_GE(firstX, 0.5 - 1e-6) << "dt " << dt;
        EXPECT_GE(firstY, 1.0 - 1e-6) << "dt " << dt;
    }
}

namespace {
// A store that refuses every write until told otherwise, as a read-only file does.
struct RefusingStore : PrefsStorage {
    bool refuse = true;
    // Accepted writes are appended in the order they come, so the last entry is the newest value.
    std::vector<std::pair<std::string, PrefValue>> saved;
    std::unordered_map<std::string, PrefValue> LoadAll(std::string*) override { return {}; }
    // The error string may be null, so it is checked before use. A refused commit records nothing,
    // which lets the test tell a retry from an earlier success.
    bool Commit(const std::vector<std::pair<std::string, PrefValue>>& writes, const std::vector<std::string>&,
                std::string* error) override {
        if (refuse) {
            if (error) *error = "attempt to write a readonly database";
            return false;
        }
        saved.insert(saved.end(), writes.begin(), writes.end());
        return true;
    }
};
} // namespace

TEST(HostileStore, AStoreThatRefusesWritesIsReportedOnceAndRetriedQuietly) {
    World w;
    auto store = std::make_unique<RefusingStore>();
    // Taken before ownership moves to the preferences, so the test can later switch the store to
    // accepting. It stays valid while the preferences keep this store.
    RefusingStore* s = store.get();
    w.engine().prefs().Open(std::move(store));
    // Each frame has a new value to write and meets a new refusal, so 30 failures must give one
    // warning but 30 trace entries.
    for (int i = 0; i < 30; ++i) {
        PlayerPrefs::SetInt("Checkpoint", i);
        w.Step();
    }
    EXPECT_EQ(Warnings(w, "preferences could not be saved"), 1u);
    EXPECT_TRUE(HasWarning(w, "attempt to write a readonly database"));
    EXPECT_TRUE(HasWarning(w, "progress is kept only in memory"));
    EXPECT_EQ(w.engine().prefs().saveProblem(), "attempt to write a readonly database");
    EXPECT_TRUE(w.engine().prefs().HasPendingWrites());
    // Every frame whose writes stayed in memory says so in the trace, so that the account calls none saved.
    EXPECT_EQ(w.Count("prefs_not_saved"), 30u);
    s->refuse = false;
    // Nothing is set before this step, so the write that now succeeds must be the pending one,
    // retried by the preferences themselves.
    w.Step();
    EXPECT_EQ(w.Count("prefs_not_saved"), 30u);
    EXPECT_TRUE(HasWarning(w, "preferences are being saved again"));
    EXPECT_TRUE(w.engine().prefs().saveProblem().empty());
    ASSERT_FALSE(s->saved.empty());
    // The loop's last value was 29, so the newest write survived the refusals. std::get throws if
    // the value was stored as another type.
    EXPECT_EQ(std::get<std::int32_t>(s->saved.back().second), 29); // nothing lost while refused
}

// A store that could read only some of its values says so; what it did read is there.
TEST(HostileStore, AStoreThatReadsOnlyPartOfItsValuesSaysSo) {
    // Reports an error and still returns a value, the mix that marks a partial read and not a
    // failed one.
    struct ShortRead : PrefsStorage {
        std::unordered_map<std::string, PrefValue> LoadAll(std::string* error) override {
            if (error) *error = "reading took longer than 5 s in preferences store x";
            return {{"Kestrin_FPS", 1}};
        }
        bool Commit(const std::vector<std::pair<std::string, PrefValue>>&, const std::vector<std::string>&,
                    std::string*) override {
            return true;
        }
    };
    World w;
    w.engine().prefs().Open(std::make_unique<ShortRead>());
    // The default passed is 0, so a result of 1 can only have come from the store.
    EXPECT_EQ(PlayerPrefs::GetInt("Kestrin_FPS", 0), 1);
    EXPECT_TRUE(HasWarning(w,
                           "preferences could not all be read (reading took longer than 5 s in preferences "
                           "store x): those not read start from their defaults in this run"));
}

// What the recorder writes, read back as a script, gives every frame's state again.
TEST(Recorder, ARecordedRunReplaysFrameForFrame) {
    std::string file = TempPath("recorded.json");
    std::vector<std::string> seen;
    // Turns a frame's input into one line of text so that two runs can be compared with a single
    // equality. A key that is up gives a dash, and positions are compared to six decimals, as
    // std::to_string prints them.
    auto describe = [](InputSystem& in) {
        std::string s;
        for (const char* k : {"w", "a", "space"})
            s += in.GetKey(k) ? k : "-";
        s += " touches " + std::to_string(in.touchCount());
        for (int i = 0; i < in.touchCount(); ++i) {
            Touch t = in.GetTouch(i);
            s += " " + std::to_string(t.fingerId) + "@" + std::to_string(t.position.x) + "," +
                 std::to_string(t.position.y) + "/" + std::to_string(static_cast<int>(t.phase));
        }
        for (auto& c : in.GetJoystickNames())
            s += " pad " + c;
        return s;
    };
    {
        World w;
        InputSystem& in = w.engine().input();
        InputRecorder rec(file);
        ASSERT_TRUE(rec.ok()) << rec.error();
        in.SetRecorder(&rec);
        // From here the input comes from the state the test fills in, so the recording does not
        // depend on real devices.
        in.SetManual(true);
        for (int f = 0; f < 40; ++f) {
            DeviceState& m = in.manual();
            // Starts from an empty state each frame, so whatever is not set again below counts as
            // released.
            m = DeviceState{};
            // The patterns overlap on purpose: w is held in frames 3 to 19 and space is down in
            // every seventh, so frame 7 has both and frame 21 has space alone.
            if (f >= 3 && f < 20) m.keys = {"w"};
            if (f % 7 == 0) m.keys.push_back("space");
            // Finger 5 touches for one frame and is gone without an Ended phase, while finger -7
            // takes over and ends properly in frame 13. This covers negative ids and a touch that
            // simply vanishes.
            if (f >= 10 && f < 14)
                m.touches.push_back({f == 10 ? 5 : -7, Vector2(100.25f + f, 600.5f), Vector2(1.0f / 3.0f, 0),
                                     f == 13 ? TouchPhase::Ended : TouchPhase::Moved});
            if (f >= 25) m.controllers = {"Gamepad"};
            w.Step(1, 0.02f);
            seen.push_back(describe(in));
        }
        // Detached before finishing, so the input system no longer holds a recorder whose file is
        // complete.
        in.SetRecorder(nullptr);
        rec.Finish();
    }
    World w;
    InputSystem& in = w.engine().input();
    std::string err;
    ASSERT_TRUE(in.LoadScript(file, &err)) << err;
    for (int f = 0; f < 40; ++f) {
        // The same step of 0.02 s as in the recording, so frame f here lines up with entry f of
        // the saved descriptions. The message adds 1 to count frames from one.
        w.Step(1, 0.02f);
        EXPECT_EQ(describe(in), seen[static_cast<std::size_t>(f)]) << "frame " << f + 1;
    }
}

// Something that warns every frame (here a held touch control aimed at no object) keeps only the latest
// warnings, so a long run does not grow.
TEST(LongRun, AWarningEveryFrameKeepsOnlyTheLatest) {
    World w;
    std::string err;
    ASSERT_TRUE(w.engine().input().LoadScript(
        Script("warns.json",
               R"([{"from": 0, "to": 1000, "ui": [{"action": "joystick", "object": "nobody"}]}])"),
        &err))
        << err;
    // Three times the limit, so the list must drop old entries to stay within it. The script's
    // range runs to 1000 s, so that the control is still held at the end.
    w.Step(3 * static_cast<int>(Engine::kKeptWarnings));
    EXPECT_EQ(Warnings(w, "no object \"nobody\""), 3 * Engine::kKeptWarnings); // every one was told
    EXPECT_LE(w.engine().warnings().size(), Engine::kKeptWarnings);
    // The list may fall below the limit, so old warnings can be dropped in batches, but at least
    // half the limit must remain.
    EXPECT_GE(w.engine().warnings().size(), Engine::kKeptWarnings / 2);
    // The newest warning is at the back, so trimming has to take from the front.
    EXPECT_NE(w.engine().warnings().back().find("nobody"), std::string::npos);
}
