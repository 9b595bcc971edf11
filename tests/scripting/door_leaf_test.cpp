// A door leaf follows its door's clips: it slides shut over the "Close" clip's length and back over "Open".
#include "scripting/door_leaf.h"
#include "scripting_world.h"

namespace kestrin::testing {
namespace {

TEST_F(ScriptingTest, DoorLeafSlidesOverEachClipsLength) {
    Load(R"({"id": "door", "name": "Door", "position": [0, 1.5, 0],
             "components": [{"type": "ClipPlayer", "clips": [{"name": "Open", "length": 1.5},
                                                            {"name": "Close", "length": 0.5}]}]},
            {"id": "leaf", "name": "Leaf", "parent": "door", "position": [0, -0.35, 0],
             "components": [{"type": "DoorLeaf", "Clips": {"object": "door", "component": "ClipPlayer"},
                             "openOffset": [2, 0, 0]}]},
            {"id": "shut", "name": "Shut", "parent": "door", "position": [0, -0.35, 1],
             "components": [{"type": "DoorLeaf", "startOpen": false}]})");
    EXPECT_TRUE(w.engine().warnings().size() == 1u) << "the leaf without clips is reported";
    w.Step();
    auto leafX = [&] { return Obj("leaf")->transform().localPosition().x; };
    EXPECT_FLOAT_EQ(leafX(), 2); // it starts open
    EXPECT_FLOAT_EQ(Obj("shut")->transform().localPosition().x, 0);

    auto* clips = Obj("door")->GetComponent<ClipPlayer>();
    clips->Play("Close");
    Seconds(0.25f);
    EXPECT_NEAR(leafX(), 1, 0.1f); // half way through the half-second clip
    Seconds(0.5f);
    EXPECT_FLOAT_EQ(leafX(), 0);
    EXPECT_FLOAT_EQ(Obj("leaf")->transform().localPosition().y, -0.35f);
    clips->Play("Open");
    Seconds(0.75f);
    EXPECT_NEAR(leafX(), 1, 0.1f);
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(leafX(), 2);
    // Held still while paused.
    w.engine().SetTimeScale(0);
    clips->Play("Close");
    Seconds(1);
    EXPECT_FLOAT_EQ(leafX(), 2);
    w.engine().SetTimeScale(1);
    // A leaf without a door stays where it starts.
    EXPECT_FLOAT_EQ(Obj("shut")->transform().localPosition().x, 0);
}

} // namespace
} // namespace kestrin::testing
