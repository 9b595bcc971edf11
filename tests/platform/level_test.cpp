/*
 * Exercises the JSON level loader and the scene switcher through a World. A level goes in as text
 * or as a scene name, and the tests read back the error string, the engine's warnings, the state
 * dump or the object pointers. Levels that name the Probe component need RegisterProbe() first, or
 * the loader would meet an unknown type. Locations in messages are line:column, counted from 1,
 * followed by a JSON pointer to the faulty value.
 */
#include "platform/level.h"
#include "platform/scenes.h"
#include "probe.h"
#include "support/world.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::testing;

namespace {
// One faulty level per entry. `expect` is searched for as a substring, so an entry may pin the
// whole prefix with its line and column, or leave the position out and check only the pointer and
// wording.
struct BadCase {
    const char* what;
    const char* json;
    const char* expect; // in the message, after the file name
};
} // namespace

// Columns point at the faulty value, not at its key. In the unknown type case, column 50 is the
// opening quote of "Nope"; in the duplicate case, column 34 is the second "a", as the first use of
// an id is legal. A missing entry has no value to point at, so the location falls on the object
// that lacks it, 1:1 for the root. In the list case the error names /points/1, which shows that
// the null at index 0 is accepted as an element.
TEST(LevelFile, ErrorsNameTheFileThePointerAndWhatWasExpected) {
    RegisterProbe();
    World w;
    const BadCase cases[] = {
        {"malformed", R"({"objects": [)", "test.json:1:14: malformed JSON: unexpected end of input"},
        {"no objects", R"({"things": []})", "test.json:1:1: /objects: expected an array"},
        {"unknown type", R"({"objects": [{"id": "a", "components": [{"type": "Nope"}]}]})",
         "test.json:1:50: object \"a\", Nope, /objects/0/components/0/type: unknown component type \"Nope\""},
        {"unknown field", R"({"objects": [{"id": "a", "components": [{"type": "Probe", "lable": "x"}]}]})",
         "object \"a\", Probe, /objects/0/components/0/lable: unknown field \"lable\" of Probe"},
        {"wrong kind", R"({"objects": [{"id": "a", "components": [{"type": "Probe", "counter": "3"}]}]})",
         "object \"a\", Probe, /objects/0/components/0/counter: expected an integer, found a string"},
        {"dangling",
         R"({"objects": [{"id": "a", "components": [{"type": "Probe", "target": {"object": "zz"}}]}]})",
         "/objects/0/components/0/target/object: dangling reference: no object with id \"zz\""},
        {"wrong component", R"({"objects": [{"id": "a", "components": [{"type": "Probe",
            "other": {"object": "a", "component": "BoxCollider"}}]}]})",
         "/objects/0/components/0/other: dangling reference: object \"a\" has no component BoxCollider"},
        {"duplicate id", R"({"objects": [{"id": "a"}, {"id": "a"}]})",
         "test.json:1:34: object \"a\", /objects/1/id: duplicate id \"a\""},
        {"list element",
         R"({"objects": [{"id": "a", "components": [{"type": "Probe", "points": [null, 3]}]}]})",
         "/objects/0/components/0/points/1: expected {\"object\": id}"},
        {"enum by number",
         R"({"objects": [{"id": "a", "components": [{"type": "MeshRenderer", "shadowCastingMode": 1}]}]})",
         "/objects/0/components/0/shadowCastingMode: expected the name of a value"},
        {"parent cycle", R"({"objects": [{"id": "a", "parent": "b"}, {"id": "b", "parent": "a"}]})",
         "would make a cycle"},
        {"escaping include", R"({"include": ["../secret.json"], "objects": []})",
         "/include/0: included file"},
        {"render value", R"({"render": {"fog": "yes"}, "objects": [{"id": "a"}]})",
         "test.json:1:20: /render/fog: expected true or false, found a string"},
        {"render key", R"({"render": {"fogColour": [1, 0, 0]}, "objects": []})",
         "/render/fogColour: unknown render setting \"fogColour\""},
    };
    // All cases share one World, so an object left behind by any failed load would still be there
    // for the check after the loop.
    for (auto& c : cases) {
        std::string err;
        EXPECT_FALSE(w.LoadText(c.json, &err)) << c.what;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
        // Every message starts with the file and a line:column, and never carries the JSON library's words.
        EXPECT_EQ(err.rfind("test.json:", 0), 0u) << c.what << ": " << err;
        EXPECT_EQ(err.find("json.exception"), std::string::npos) << c.what << ": " << err;
    }
    EXPECT_TRUE(w.engine().objects().empty()); // a failed load never becomes the scene
}

// Over several lines, the location is the line and column of the faulty value itself, with the id of the
// object and the type of the component it belongs to.
TEST(LevelFile, ErrorsGiveTheLineAndColumnOfTheFieldAndTheObjectsId) {
    RegisterProbe();
    World w;
    const char* level = "{\n"
                        "  \"objects\": [\n"
                        "    { \"id\": \"first\" },\n"
                        "    { \"id\": \"walker\",\n"
                        "      \"components\": [\n"
                        "        { \"type\": \"Probe\", \"label\": \"x\",\n"
                        "          \"count\\u0065r\": \"three\" } ] } ] }\n"; // an escaped key
    std::string err;
    ASSERT_FALSE(w.LoadText(level, &err));
    EXPECT_EQ(
        err,
        "test.json:7:27: object \"walker\", Probe, /objects/1/components/0/counter: expected an integer, "
        "found a string");
    // A missing entry points at the object that lacks it.
    ASSERT_FALSE(
        w.LoadText("{\"objects\": [\n {\"na\\u006de\": \"A\", \"id\": \"a\"},\n {\"name\": \"b\"}]}", &err));
    EXPECT_EQ(err, "test.json:3:2: /objects/1/id: expected a non-empty string id");
    ASSERT_FALSE(w.LoadText("{\"objects\": [{\"id\": \"a\", \"name\": 3}]}", &err));
    EXPECT_EQ(err, "test.json:1:34: object \"a\", /objects/0/name: expected a string, found a number");
}

// The undeclared tag and the empty target that the probe asks for are both tolerated: the load
// succeeds and the object exists. The dump must then list fields the level never mentioned, so
// that a reader can tell an empty field from an absent one.
TEST(LevelFile, ToleratedFaultsLoadWithAWarningAndTheDumpShowsEveryField) {
    RegisterProbe();
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "a", "name": "Alpha", "tag": "NoSuchTag", "position": [1, 2, 3],
       "components": [{"type": "Probe", "needTarget": true, "label": "x"}]}]})"));
    // The list is searched rather than indexed, because the level has more than one fault and the
    // order of warnings is not what is tested here.
    bool warned = false;
    for (auto& m : w.engine().warnings())
        if (m.find("object \"a\" (Alpha), Probe.target: empty: the probe does nothing") != std::string::npos)
            warned = true;
    EXPECT_TRUE(warned);
    auto dump = nlohmann::json::parse(DumpState(w.engine()));
    auto& o = dump["objects"][0];
    EXPECT_EQ(o["id"], "a");
    EXPECT_EQ(o["position"][2], 3.0);
    auto& c = o["components"][0];
    EXPECT_EQ(c["type"], "Probe");
    EXPECT_EQ(c["label"], "x");
    EXPECT_TRUE(c["target"].is_null());
    EXPECT_TRUE(c.contains("counter") && c.contains("points") && c.contains("other"));
}

namespace {
// Scene names are looked up below this folder, so tests that load a scene by name need it, while
// tests that load text do not.
WorldOptions FixtureContent() {
    WorldOptions o;
    o.contentDir = FixturesDir() + "/content";
    return o;
}
} // namespace

TEST(SceneCatalogue, RefusesUnsafeOrUnknownNamesAndKeepsTheScene) {
    World w(FixtureContent());
    std::string err;
    ASSERT_TRUE(w.LoadScene("Basic", &err)) << err;
    EXPECT_EQ(w.engine().scenes().activeSceneName(), "Basic");
    // "NoSuchScene" has to stay last: the checks after the loop read the message that the final
    // round left in err. Clearing err each round keeps an old message from passing for a new one.
    for (const char* bad : {"../x", "scenes/Basic", "..", "a\\b", "", "NoSuchScene"}) {
        err.clear();
        EXPECT_FALSE(w.LoadScene(bad, &err)) << bad;
        EXPECT_FALSE(err.empty());
    }
    EXPECT_NE(err.find("no scene \"NoSuchScene\""), std::string::npos);
    EXPECT_NE(err.find("the scenes are: Basic"), std::string::npos) << err; // what to type instead
    EXPECT_EQ(w.engine().scenes().activeSceneName(), "Basic");
    EXPECT_NE(w.engine().FindById("walker"), nullptr);
}

// A survivor keeps its address across loads, while an object that belongs to the scene file is
// built anew, so comparing pointers tells the two apart. The old pointers are only compared and
// must not be dereferenced after the step that replaces the scene.
TEST(SceneLoads, EndOfFrameAndBackgroundLoadsKeepSurvivors) {
    RegisterProbe();
    World w(FixtureContent());
    ASSERT_TRUE(w.LoadScene("Basic"));
    GameObject* keep = w.Create("keeper");
    keep->SetSurviveSceneLoads(true);
    Log().clear();
    // This only requests the load; the swap happens inside the next Step().
    w.engine().scenes().LoadScene("Basic");
    EXPECT_NE(w.engine().FindById("walker"), nullptr); // not before the end of the frame
    GameObject* oldWalker = w.engine().FindById("walker");
    w.Step();
    EXPECT_NE(w.engine().FindById("walker"), oldWalker);
    EXPECT_EQ(w.engine().FindById("keeper"), keep);

    auto op = w.engine().scenes().LoadSceneAsync("Basic");
    // Has to be cleared before the next Step(), or the finished build could be activated there.
    op->allowSceneActivation = false;
    GameObject* before = w.engine().FindById("walker");
    // Waiting here makes the progress check below independent of how fast the build thread runs.
    w.engine().scenes().WaitForBackgroundBuilds(); // the build runs off the frame thread
    w.Step();
    // Built but not yet allowed to activate: progress stays at 0.9 and the old scene keeps running
    // for as many frames as it takes.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    w.Step(5);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(w.engine().FindById("walker"), before);
    op->allowSceneActivation = true;
    w.Step();
    EXPECT_TRUE(op->isDone());
    EXPECT_NE(w.engine().FindById("walker"), before);
    EXPECT_EQ(w.engine().FindById("keeper"), keep);

    // A refused name gives an operation that is already done and failed, without a Step().
    auto bad = w.engine().scenes().LoadSceneAsync("../etc");
    EXPECT_TRUE(bad->isDone());
    EXPECT_TRUE(bad->failed());
}

// Files that a level names and that are missing from the content folder load with a warning each, located at
// the field and shown relative to the content folder; files that are there (a sound also under audio/, where
// clips are looked up), and built-in mesh names, say nothing.
TEST(LevelFile, MissingAssetFilesAreLoadWarningsAtTheirField) {
    WorldOptions o;
    o.contentDir = FixturesDir() + "/asset_content";
    std::string err;
    {
        World w(o);
        // The switch lives outside the World, so it would stay on for later tests. The result is
        // kept in `loaded` and the switch turned off before the ASSERT, which leaves the function
        // when it fails.
        SetAssetFileCheck(true);
        bool loaded = w.LoadScene("Assets", &err);
        SetAssetFileCheck(false);
        ASSERT_TRUE(loaded) << err;
        std::vector<std::string> missing;
        for (auto& m : w.engine().warnings()) {
            EXPECT_EQ(m.find(o.contentDir), std::string::npos) << "an absolute path: " << m;
            if (m.find("does not exist in the content folder") != std::string::npos) missing.push_back(m);
        }
        ASSERT_EQ(missing.size(), 3u) << ::testing::PrintToString(w.engine().warnings());
        // The two adjacent literals join to "scenes/Assets.json:4:87: ...". rfind(text, 0) can
        // match only at position 0, so comparing it with 0 tests for a prefix. The warnings come
        // in the order of the objects in the file: 1, 2, then 5.
        EXPECT_EQ(missing[0].rfind(
                      "scenes/Assets.json:4:"
                      "87: object \"pad\", Image, /objects/1/components/0/sprite: file \"ui/pad_xbox.png\"",
                      0),
                  0u)
            << missing[0];
        EXPECT_NE(missing[1].find("object \"music\", AudioSource, /objects/2/components/0/clip: file "
                                  "\"sounds/missing.wav\""),
                  std::string::npos)
            << missing[1];
        EXPECT_NE(missing[2].find("object \"box\", MeshRenderer, /objects/5/components/0/texture: file "
                                  "\"textures/rust.png\""),
                  std::string::npos)
            << missing[2];
    }

    // Without the check (headless runs read no sound or image file) the same level loads silently.
    World quiet(o);
    ASSERT_TRUE(quiet.LoadScene("Assets", &err)) << err;
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(quiet.engine().warnings().empty()) << quiet.engine().warnings().front();
}

// An asset file with a value of the wrong kind fails the load at the field that names the asset, in our
// words.
TEST(LevelFile, AnAssetFileOfTheWrongKindFailsAtTheFieldThatNamesIt) {
    WorldOptions o;
    o.contentDir = FixturesDir() + "/asset_content";
    World w(o);
    std::string err;
    ASSERT_FALSE(w.LoadScene("BadController", &err));
    // The location is that of the field in the scene file, since that is where the asset was
    // named. The pointer inside the asset follows later in the same message.
    EXPECT_EQ(err.rfind("scenes/BadController.json:4:59: object \"walker\", Animator, "
                        "/objects/0/components/0/controller: asset \"controllers/bad.json\"",
                        0),
              0u)
        << err;
    EXPECT_NE(err.find("/parameters/0/type: expected a string (Float, Int, Bool or Trigger), found a number"),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("json.exception"), std::string::npos) << err;
}
