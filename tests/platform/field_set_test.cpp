// Setting a described field of a live component (the inspector's edits, the input script's "set" steps):
// the value is read as a level file's is, and a bad one changes nothing and says where and what.
#include "platform/animation.h"
#include "platform/field_set.h"
#include "platform/input.h"
#include "platform/input_record.h"
#include "platform/inspector.h"
#include "platform/render.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// Bad edits are checked against values from this scene: a field of view of 60 and the clips Open
// and Close. Close gives no length, so its length is the default, which a later test reads as 1.0.
// Knob is inactive and Lamp has no components, which the reference, hierarchy and warning tests
// rely on.
const char* kLevel = R"({"objects": [
  {"id": "cam", "name": "Main Camera", "tag": "MainCamera",
   "components": [{"type": "Camera", "fieldOfView": 60},
                  {"type": "ClipPlayer", "clips": [{"name": "Open", "length": 2}, {"name": "Close"}]}]},
  {"id": "door", "name": "Door", "parent": "cam", "components": [{"type": "Animator"}]},
  {"id": "knob", "name": "Knob", "parent": "door", "active": false},
  {"id": "lamp", "name": "Lamp"}
]})";

// The unnamed stream is closed at the end of its statement, so the text is on disk before the path
// is returned. Writing the same name again replaces the earlier script.
std::string WriteScript(const std::string& name, const std::string& text) {
    std::string path = TempPath(name);
    std::ofstream(path) << text;
    return path;
}

// A file that cannot be opened gives an empty string, so a search in the result then fails instead
// of passing by accident.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Googletest builds a new fixture for each test, so an edit made in one test cannot be seen by the
// next.
class FieldSet : public ::testing::Test {
  protected:
    void SetUp() override { w.Load(kLevel); }
    World w;
    // These look the component up on each call, so a test reads the live component after an edit
    // and not a copy taken before it.
    Camera* cam() { return w.Get<Camera>("cam"); }
    ClipPlayer* clips() { return w.Get<ClipPlayer>("cam"); }
};

} // namespace

TEST_F(FieldSet, GoodValuesAreReadAsALevelFileReadsThem) {
    std::string err;
    ASSERT_TRUE(SetField(&w.engine(), *cam(), "fieldOfView", "45", &err)) << err;
    // 45 has an exact float value, so plain equality is enough here, as it is for the other
    // numbers in this test.
    EXPECT_EQ(cam()->fieldOfView, 45.0f);
    ASSERT_TRUE(SetField(&w.engine(), *cam(), "clearFlags", "\"SolidColor\"", &err)) << err;
    EXPECT_EQ(cam()->clearFlags, CameraClearFlags::SolidColor);
    ASSERT_TRUE(SetField(&w.engine(), *cam(), "backgroundColor", "[1, 0, 0]", &err)) << err;
    // Three numbers leave alpha at 1.
    EXPECT_EQ(cam()->backgroundColor, Color(1, 0, 0, 1));
    // Into a record inside a list, by path; the rest of the list stays as it was.
    ASSERT_TRUE(SetField(&w.engine(), *clips(), "clips/1/length", "0.5", &err)) << err;
    // The size is asserted first because the next lines index the list. Only entry 1 may change:
    // entry 0 must still hold the 2 seconds from the level.
    ASSERT_EQ(clips()->clips.size(), 2u);
    EXPECT_EQ(clips()->clips[1].length, 0.5f);
    EXPECT_EQ(clips()->clips[0].length, 2.0f);
    // References name objects by id, any object of the running scene.
    ASSERT_TRUE(
        SetField(&w.engine(), *w.Get<Animator>("door"), "leftFootAnchor", R"({"object": "knob"})", &err))
        << err;
    // The JSON names an object, but the field ends up holding that object's transform. Knob is
    // inactive, so the lookup must not skip inactive objects.
    EXPECT_EQ(w.Get<Animator>("door")->leftFootAnchor.get(), &w.Find("knob")->transform());
    // Writing a value back sorts the keys, so length comes before name although the level has them
    // the other way round. The float keeps its decimal point.
    EXPECT_EQ(FieldValueJson(*clips(), "clips/0"), R"({"length":2.0,"name":"Open"})");
}

TEST_F(FieldSet, BadValuesChangeNothingAndSayWhereAndWhat) {
    // The expected text is only a part of the message, so a case fixes the place and the cause and
    // leaves the rest of the wording free.
    struct Case {
        const char* path;
        const char* value;
        const char* expect;
    };
    // The cases fail at different stages: "45," is not valid JSON, 1e300 parses as a double but
    // does not fit a float, and "fieldOfView/x" tries to step into a plain number.
    const Case cases[] = {
        {"fieldOfView", "\"wide\"", "Camera.fieldOfView: expected a number, found a string"},
        {"fieldOfView", "1e300", "Camera.fieldOfView: the number 1e+300 is beyond the range of a float"},
        {"fieldOfView", "45,", "Camera.fieldOfView value"},
        {"fov", "45", "Camera has no field \"fov\""},
        {"clearFlags", "\"Sky\"",
         "Camera.clearFlags: unknown value \"Sky\"; expected one of Skybox, SolidColor"},
        {"fieldOfView/x", "1", "fieldOfView: a single value has no part \"x\""},
    };
    for (auto& c : cases) {
        std::string err;
        EXPECT_FALSE(SetField(&w.engine(), *cam(), c.path, c.value, &err)) << c.path << " = " << c.value;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // Both fields are checked after each case, whichever one it aimed at, so a write that
        // strayed or was left half done would show.
        EXPECT_EQ(cam()->fieldOfView, 60.0f);
        EXPECT_EQ(cam()->clearFlags, CameraClearFlags::Skybox);
    }
    // These go through a list, where a path can fail at the index, at the field of an entry, or
    // deep inside a whole replacement list.
    const Case listCases[] = {
        // The second entry is wrong: the first, already read, is not kept either.
        {"clips", R"([{"name": "A"}, {"name": 3}])",
         "ClipPlayer.clips/1/name: expected a string, found a number"},
        {"clips/2/length", "1", "clips: index 2 is past the end of the list (2 entries)"},
        {"clips/one", "1", "clips: a list is indexed by a number, not \"one\""},
        {"clips/0/lenght", "1", "clips/0: Clip has no field \"lenght\""},
    };
    for (auto& c : listCases) {
        std::string err;
        EXPECT_FALSE(SetField(&w.engine(), *clips(), c.path, c.value, &err)) << c.path;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // An assertion, because the next line reads entry 0 and an emptied list would make that
        // read invalid.
        ASSERT_EQ(clips()->clips.size(), 2u);
        // If the new list were filled in place, the first case would leave "A" here before failing
        // on its second entry.
        EXPECT_EQ(clips()->clips[0].name, "Open");
    }
    std::string err;
    Animator* a = w.Get<Animator>("door");
    EXPECT_FALSE(SetField(&w.engine(), *a, "leftFootAnchor", R"({"object": "nobody"})", &err));
    EXPECT_NE(err.find("Animator.leftFootAnchor/object: dangling reference: no object with id \"nobody\""),
              std::string::npos)
        << err;
    // The level sets no anchor, so the reference starts null and must still be null after the
    // failed lookup.
    EXPECT_EQ(a->leftFootAnchor.get(), nullptr);
}

TEST_F(FieldSet, ComponentsAreFoundByObjectIdOrNameAndClass) {
    std::string err;
    // The first argument matches an id here and a display name on the next line, and both lead to
    // the same object.
    EXPECT_EQ(FindNamedComponent(w.engine(), "cam", "Camera", &err), cam());
    EXPECT_EQ(FindNamedComponent(w.engine(), "Main Camera", "ClipPlayer", &err), clips());
    EXPECT_EQ(FindNamedComponent(w.engine(), "ghost", "Camera", &err), nullptr);
    EXPECT_NE(err.find("no object \"ghost\""), std::string::npos) << err;
    // The object exists this time, so the message lists the components it does have, in level
    // order, to help with a misspelling.
    EXPECT_EQ(FindNamedComponent(w.engine(), "cam", "Light", &err), nullptr);
    EXPECT_NE(err.find("object \"cam\" has no component Light (it has Camera, ClipPlayer)"),
              std::string::npos)
        << err;
}

// No level is loaded here, so class and field names must be checked against the type descriptions
// alone, with no object "cam" to look at.
TEST(InputScriptSet, MisspeltClassFieldOrShapeStopsTheLoadAtItsPlace) {
    World w;
    struct Case {
        const char* script;
        const char* expect;
    };
    // A single set is located as /set/field, while one in an array carries its index, as in
    // /set/0/when.
    const Case cases[] = {
        {R"({"steps": [{"at": 1, "set": {"object": "cam", "component": "Camra", "field": "fieldOfView", "value": 1}}]})",
         "/steps/0/set/component: unknown component type \"Camra\""},
        {R"({"steps": [{"at": 1, "set": {"object": "cam", "component": "Camera", "field": "fov", "value": 1}}]})",
         "/steps/0/set/field: Camera has no field \"fov\""},
        {R"({"steps": [{"at": 1, "set": {"object": "cam", "component": "Camera", "field": "fieldOfView"}}]})",
         "/steps/0/set: a set names its \"value\""},
        {R"({"steps": [{"at": 1, "set": [{"object": "cam", "component": "Camera", "field": "fieldOfView", "value": 1, "when": 2}]}]})",
         "/steps/0/set/0/when: unknown set entry \"when\""},
        {R"({"steps": [{"at": 1, "set": {"object": 5, "component": "Camera", "field": "fieldOfView", "value": 1}}]})",
         "/steps/0/set/object: expected an object id or name, found a number"},
        {R"({"steps": [{"at": 1, "set": 3}]})", "/steps/0/set: expected {\"object\": id"},
    };
    for (auto& c : cases) {
        std::string path = WriteScript("set_bad.json", c.script);
        std::string err;
        EXPECT_FALSE(w.engine().input().LoadScript(path, &err)) << c.script;
        EXPECT_EQ(err.rfind(path + ":1:", 0), 0u) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.script << "\n  " << err;
    }
}

TEST_F(FieldSet, ScriptedSetsApplyAtTheirTimeAndBadOnesAreLocatedWarnings) {
    std::string path = WriteScript("set.json", R"({"steps": [
  {"at": 0.09, "set": {"object": "cam", "component": "Camera", "field": "fieldOfView", "value": 30}},
  {"frames": 12, "set": [{"object": "Lamp", "component": "Camera", "field": "fieldOfView", "value": 1},
                         {"object": "cam", "component": "Camera", "field": "fieldOfView", "value": "x"},
                         {"object": "cam", "component": "ClipPlayer", "field": "clips/0/name", "value": "Shut"}]}
]})");
    std::string err;
    // The load succeeds because the classes and fields exist. Whether the object has the
    // component, and whether the value fits, is judged only when the set is applied.
    ASSERT_TRUE(w.engine().input().LoadScript(path, &err)) << err;
    // Five frames reach about 0.083 s, short of 0.09, and the sixth reaches 0.1.
    w.Step(5); // 5/60 s: not yet
    EXPECT_EQ(cam()->fieldOfView, 60.0f);
    w.Step(1); // the frame whose time reaches 0.09 s
    EXPECT_EQ(cam()->fieldOfView, 30.0f);
    // Six more frames make twelve, the frame the second step names.
    w.Step(6);
    EXPECT_EQ(cam()->fieldOfView, 30.0f);
    EXPECT_EQ(clips()->clips[0].name, "Shut"); // a bad set beside it stops nothing else
    // The script says "Lamp" and the warning says "lamp": the object was found by its name and is
    // reported by its id. A count of 1 also shows that the set is not tried again in later frames.
    EXPECT_EQ(w.Warned(path + ":3:26: /steps/1/set/0: object \"lamp\" has no component Camera (it has none); "
                              "nothing was set"),
              1u);
    EXPECT_EQ(w.Warned(path + ":4:26: /steps/1/set/1: Camera.fieldOfView: expected a number, found a string"),
              1u);
}

// One world at a time: the engine is the frame thread's.
TEST(FieldSetRecording, TheRecordingHearsSetsAndItsReplayMakesThemAgain) {
    std::string rec = TempPath("set_record.json");
    {
        // The inner scope ends this world before the replay world below is built.
        World w;
        w.Load(kLevel);
        InputRecorder recorder(rec);
        ASSERT_TRUE(recorder.ok()) << recorder.error();
        // Attached before the first step, so the recorded frames count from the start of the run
        // as the replay's do.
        w.engine().input().SetRecorder(&recorder);
        w.Step(2);
        Inspector inspector;
        inspector.engine = &w.engine();
        ASSERT_TRUE(inspector.Set("cam", "Camera", "fieldOfView", "33"));
        EXPECT_FALSE(inspector.Set("cam", "Camera", "fieldOfView", "true")); // not made, so not heard
        w.Step(2);
        // The input system is given a plain pointer to the recorder, so it is detached before the
        // recorder finishes and is destroyed.
        w.engine().input().SetRecorder(nullptr);
        recorder.Finish();
    }
    std::string text = ReadAll(rec);
    // The closing bracket right after the entry matters: a refused set recorded beside it would
    // break the match.
    EXPECT_NE(text.find(R"("set":[{"component":"Camera","field":"fieldOfView","object":"cam","value":33}])"),
              std::string::npos)
        << text;

    // The recording refers to the object by id and holds only the edit, so the replay needs the
    // same level loaded first.
    World replay;
    replay.Load(kLevel);
    std::string err;
    ASSERT_TRUE(replay.engine().input().LoadScript(rec, &err)) << err;
    // The edit was made between frames 2 and 3, so the replay still shows 60 after two frames and
    // 33 after the third.
    replay.Step(2);
    EXPECT_EQ(replay.Get<Camera>("cam")->fieldOfView, 60.0f);
    replay.Step(1);
    EXPECT_EQ(replay.Get<Camera>("cam")->fieldOfView, 33.0f);
}

TEST_F(FieldSet, TheInspectorListsTheHierarchyAndTheDescribedFields) {
    std::vector<InspectorObject> objs = Inspector::Objects(w.engine());
    std::vector<std::pair<std::string, int>> tree;
    for (auto& o : objs)
        tree.emplace_back(o.id, o.depth);
    // Parents come right before their children, with roots at depth 0; the index-based checks
    // below depend on this order.
    EXPECT_EQ(tree,
              (std::vector<std::pair<std::string, int>>{{"cam", 0}, {"door", 1}, {"knob", 2}, {"lamp", 0}}));
    EXPECT_TRUE(objs[0].hasChildren);
    EXPECT_FALSE(objs[2].activeInHierarchy);

    std::vector<InspectorComponent> comps = Inspector::Components(*w.Find("cam"));
    ASSERT_EQ(comps.size(), 2u);
    EXPECT_EQ(comps[0].type, "Camera");
    // Returns a pointer into the component's own field list, valid while that list lives
    // unchanged, or null if no row has the path.
    auto row = [&](const InspectorComponent& c, const std::string& path) -> const InspectorField* {
        for (auto& f : c.fields)
            if (f.path == path) return &f;
        return nullptr;
    };
    ASSERT_NE(row(comps[0], "fieldOfView"), nullptr);
    EXPECT_EQ(row(comps[0], "fieldOfView")->value, "60.0");
    // A list of records opens into a row per entry and per field of each.
    const InspectorField* len = row(comps[1], "clips/1/length");
    ASSERT_NE(len, nullptr);
    // Depth grows with each part of the path: clips is 0, clips/1 is 1 and clips/1/length is 2.
    EXPECT_EQ(len->depth, 2);
    EXPECT_EQ(len->label, "length");
    EXPECT_EQ(len->value, "1.0");

    // An edit through the inspector reaches the component; a bad one keeps the loader's message.
    Inspector inspector;
    inspector.engine = &w.engine();
    // This form of Set takes the component itself, where the recording test names the object and
    // class.
    EXPECT_TRUE(inspector.Set(*clips(), "clips/1/length", "4"));
    EXPECT_EQ(clips()->clips[1].length, 4.0f);
    EXPECT_FALSE(inspector.Set(*clips(), "clips/1/length", "[4]"));
    EXPECT_NE(inspector.lastError.find("ClipPlayer.clips/1/length: expected a number, found an array"),
              std::string::npos)
        << inspector.lastError;
    // The value is the 4 from the good edit, not the level's, so a refusal keeps the latest state.
    EXPECT_EQ(clips()->clips[1].length, 4.0f);
}
