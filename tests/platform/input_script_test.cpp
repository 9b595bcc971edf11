// Scripted input files: a bad entry stops the load with the file, line:column and the pointer to the entry,
// in our own words; names of keys and axes that nothing knows are warnings, and the script still plays.
#include "platform/input.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
// Gives back the path the text was written to, which the tests also need for the start of the
// expected message.
std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = TempPath(name);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the path is returned. A named stream would also close only on leaving the
    // function, but opening either way truncates, so no text of an earlier script is left behind.
    std::ofstream(path) << text;
    return path;
}
} // namespace

// Runs a table of one-fault scripts through LoadScript, then one script of several lines whose
// message is compared whole.
TEST(InputScript, BadEntriesStopTheLoadAtTheirField) {
    World w;
    struct Case {
        const char* script;
        // Matched as a substring, so a row may stop before the message does. Rows starting with
        // ":1:" pin line and column too; those starting with "/steps" pin only the pointer and the
        // wording.
        const char* expect; // after the file name
    };
    // Columns count from 1 and point at the value, not its key: in the first row the opening quote
    // of "soon" is character 19. An unknown key is also located at its value, so "kyes" gives 30,
    // the bracket after it. A missing "object" has no value, so the brace of its UI action is
    // named, and text that ends early gives the column just past its last character, 12 for 11
    // characters.
    const Case cases[] = {
        {R"({"steps": [{"at": "soon"}]})", ":1:19: /steps/0/at: expected a time in seconds, found a string"},
        {R"({"steps": [{"from": -1}]})", ":1:21: /steps/0/from: expected a time in seconds >= 0, found -1"},
        {R"({"steps": [{"from": 1, "to": 2, "keys": ["w", 3]}]})",
         ":1:47: /steps/0/keys/1: expected a key name, found a number"},
        {R"({"steps": [{"at": 1, "kyes": ["w"]}]})",
         ":1:30: /steps/0/kyes: unknown step entry \"kyes\"; expected one of frames, from, to, at, keys"},
        {R"({"steps": [{"at": 1, "ui": [{"action": "clik", "object": "x"}]}]})",
         ":1:40: /steps/0/ui/0/action: unknown UI action \"clik\"; expected one of click, select"},
        {R"({"steps": [{"at": 1, "ui": [{"action": "click"}]}]})",
         ":1:29: /steps/0/ui/0: a UI action names its \"object\""},
        {R"({"steps": [{"at": 1, "ui": [{"object": "x", "vaule": 2}]}]})",
         "/steps/0/ui/0/vaule: unknown UI action entry \"vaule\""},
        {R"({"steps": [{"frames": [5, 2]}]})",
         ":1:23: /steps/0/frames: the last frame comes before the first"},
        {R"({"steps": [{"frames": 2.5}]})",
         "/steps/0/frames: expected a frame number (a whole number >= 0), found 2.5"},
        {R"({"steps": [{"from": 3, "to": 1}]})", "/steps/0/to: \"to\" comes before \"from\""},
        {R"({"steps": [{"frames": 3, "at": 1}]})",
         "/steps/0/frames: a step is timed by \"frames\" or by seconds"},
        {R"({"steps": [{"at": 1, "touches": [{"id": 0, "phase": "Pressed"}]}]})",
         "/steps/0/touches/0/phase: unknown touch phase \"Pressed\""},
        {R"({"steps": [{"at": 1, "gamepad": {"leftx": 1}}]})",
         "/steps/0/gamepad/leftx: unknown gamepad axis \"leftx\"; expected one of leftX"},
        {R"({"steps": [{"at": 1, "mouse": [1, "x"]}]})",
         "/steps/0/mouse: expected a mouse movement [x, y] of two numbers"},
        {R"({"steps": [{"frames": [1, 3], "frameTimes": [0.02, 0.03]}]})",
         "/steps/0/frameTimes: expected one duration per frame of the range (3), found 2"},
        {R"({"steps": [{"frames": 1, "frameTimes": [-0.5]}]})",
         "/steps/0/frameTimes/0: expected a frame duration from 0 to 3600 s, found -0.5"},
        {R"({"steps": [{"at": 1, "frameTimes": [0.02]}]})",
         "/steps/0: \"frameTimes\", \"window\" and \"loads\" belong to steps timed by \"frames\""},
        {R"({"steps": [{"frames": 1, "window": {"size": [0, 10]}}]})",
         "/steps/0/window/size: expected a screen size [width, height] in pixels from 1 to 16384"},
        {R"({"steps": [{"frames": 1, "window": {"close": true}}]})",
         "/steps/0/window/close: unknown window entry \"close\""},
        {R"({"steps": [{"frames": 1, "loads": [1.5]}]})",
         "/steps/0/loads/0: expected a load's progress from 0 to 1 (1: built), found 1.5"},
        {R"({"steps": {}})", ":1:11: /steps: expected an array of input steps, found an object"},
        {R"({"stpes": []})", ":1:11: /stpes: unknown script entry \"stpes\"; expected one of steps"},
        {R"({"steps": [)", ":1:12: malformed JSON: unexpected end of input"},
    };
    // All cases load into the same World, so a refused script must not keep the next one from
    // being read and reported.
    for (auto& c : cases) {
        std::string path = WriteScript("bad.json", c.script);
        std::string err;
        EXPECT_FALSE(w.engine().input().LoadScript(path, &err)) << c.script;
        // With a start position of 0, rfind can match only at the beginning, so this checks that
        // the message opens with the path.
        EXPECT_EQ(err.rfind(path + ":", 0), 0u) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.script << "\n  " << err;
        // The JSON library's own exception texts carry this tag; finding it would mean one was
        // passed on instead of being reworded.
        EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;
    }

    // Over several lines: the line and column of the faulty value.
    std::string path =
        WriteScript("lines.json", "{\n  \"steps\": [\n    {\"at\": 1},\n"
                                  "    {\"from\": 2, \"to\": 3, \"axes\": {\"Horizontal\": \"left\"}}\n"
                                  "  ]\n}\n");
    std::string err;
    EXPECT_FALSE(w.engine().input().LoadScript(path, &err));
    EXPECT_EQ(err, path + ":4:49: /steps/1/axes/Horizontal: expected an axis value, found a string");
}

TEST(InputScript, UnknownKeyAndAxisNamesAreWarningsAndTheScriptStillPlays) {
    World w;
    std::string path = WriteScript("names.json", R"({"steps": [
      {"from": 0, "to": 1, "keys": ["w", "left shift", "nosuchkey"]},
      {"from": 0, "to": 1, "gamepadButtons": ["A", "Z9"], "axes": {"Horizontol": 1, "Vertical": 0.5}}
    ]})");
    std::string err;
    std::vector<std::string> warnings;
    ASSERT_TRUE(w.engine().input().LoadScript(path, &err, &warnings)) << err;
    // An assertion that ends the test, because the checks below index the first three warnings.
    ASSERT_EQ(warnings.size(), 3u) << ::testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0].rfind(path + ":2:56: /steps/0/keys/2: unknown key name \"nosuchkey\"", 0), 0u)
        << warnings[0];
    // A step's entries are read in the order of their names.
    EXPECT_NE(warnings[1].find("/steps/1/axes/Horizontol: unknown axis \"Horizontol\""), std::string::npos)
        << warnings[1];
    // Last although the buttons are written before the axes: "axes" sorts ahead of
    // "gamepadButtons".
    EXPECT_NE(warnings[2].find("/steps/1/gamepadButtons/1: unknown gamepad button \"Z9\""), std::string::npos)
        << warnings[2];
    // The known names play as written.
    w.Step(2);
    // Both steps span 0 to 1 s, so the keys of the first and the axis of the second are expected
    // together.
    EXPECT_TRUE(Input::GetKey("w"));
    EXPECT_TRUE(Input::GetKey("nosuchkey")); // held as written, though nothing reads it
    // The misspelled axis beside it must not cost this one its value.
    EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0.5f);
}
