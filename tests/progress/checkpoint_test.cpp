/*
 * Runs the saving and restoring of progress in a real world. Each test fills the preference store,
 * loads a scene or an inline one, steps frames, then reads back transforms, keys, warnings and
 * trace events. The store belongs to the engine and not to the scene, so it can be filled before
 * loading, and the order matters: a restored pose or flag is read when its component starts.
 * Defaults passed to the getters differ from the seeded values, so a missing key cannot look like
 * a right one.
 */
#include "progress_fixture.h"

#include "platform/physics.h"
#include "progress/checkpoints.h"

#include <cmath>
#include <limits>

namespace kestrin::testing {
namespace {

// Position x, y, z, then rotation x, y, z, w. The order counts, because the save test compares the
// sequence of writes with this list.
const char* kPoseKeys[] = {"KPX", "KPY", "KPZ", "KRX", "KRY", "KRZ", "KRW"};

class CheckPointTest : public ProgressTest {};

// The player of ProgressTest stands at (0, 1, 0) turned 30 degrees; a checkpoint volume lies at (0, 1, -10).
TEST_F(CheckPointTest, EmptyStoreLeavesTheBodyExactlyWherePlaced) {
    World w;
    ASSERT_TRUE(w.LoadScene("ProgressTest"));
    Transform& t = w.Find("pt_player")->transform();
    // Copied by value: t stays a live reference, so a later comparison through it would only
    // compare the body with itself.
    const Vector3 placed = t.position();
    const Quaternion placedRot = t.rotation();
    w.Step(5);
    EXPECT_EQ(t.position(), placed);
    // Compared part by part and exactly, not by angle, so that even a rotation rewritten through
    // Euler angles or normalised again would show.
    EXPECT_EQ(t.rotation().x, placedRot.x);
    EXPECT_EQ(t.rotation().y, placedRot.y);
    EXPECT_EQ(t.rotation().z, placedRot.z);
    EXPECT_EQ(t.rotation().w, placedRot.w);
    auto* cp = Get<CheckPoint>(w, "pt_player");
    EXPECT_EQ(cp->Ubicacion.Pos, placed);
    EXPECT_EQ(cp->Ubicacion.VPY, placed.y);
    EXPECT_EQ(cp->Rotar.VRW, placedRot.w);
}

TEST_F(CheckPointTest, StoredPoseMovesTheBodyAndItsCollider) {
    World w;
    Quaternion q = Euler(0, -90, 0);
    Prefs& p = w.engine().prefs();
    // All seven keys are set before the scene loads, since the component takes the pose up when it
    // starts.
    p.SetFloat("KPX", 5);
    p.SetFloat("KPY", 1.5f);
    p.SetFloat("KPZ", -7);
    p.SetFloat("KRX", q.x);
    p.SetFloat("KRY", q.y);
    p.SetFloat("KRZ", q.z);
    p.SetFloat("KRW", q.w);
    ASSERT_TRUE(w.LoadScene("ProgressTest"));
    w.Step();
    Transform& t = w.Find("pt_player")->transform();
    EXPECT_NEAR(Distance(t.position(), Vector3(5, 1.5f, -7)), 0, 1e-5f);
    EXPECT_NEAR(Angle(t.rotation(), q), 0, 1e-3f);
    // The body collides from the restored pose, not from where it was placed.
    Get<CharacterBody>(w, "pt_player")->Move(Vector3(0, 0, 0.01f));
    // The small move starts at z = -7 and must end at -6.99. Had the collider stayed at the placed
    // (0, 1, 0), the move would carry the body back there and x would no longer be 5.
    EXPECT_NEAR(t.position().x, 5, 1e-3f);
    EXPECT_NEAR(t.position().z, -6.99f, 1e-3f);
}

TEST_F(CheckPointTest, PartlyStoredPoseTakesTheRestFromThePlacedPose) {
    World w;
    // Only z is stored, so x = 0 and y = 1 come from the placed pose. None of the four rotation
    // keys exists, so the 30 degree turn stays as well.
    w.engine().prefs().SetFloat("KPZ", -4);
    ASSERT_TRUE(w.LoadScene("ProgressTest"));
    w.Step();
    Transform& t = w.Find("pt_player")->transform();
    EXPECT_EQ(t.position(), Vector3(0, 1, -4));
    EXPECT_NEAR(Angle(t.rotation(), Euler(0, 30, 0)), 0, 1e-3f);
}

// A damaged store keeps the placed pose for the part it cannot give, and says so.
TEST_F(CheckPointTest, UnusableStoredPoseIsReportedAndIgnored) {
    // Position and rotation are judged apart: a bad value drops its own half and the other half is
    // still applied. KPY and KPZ are left out of the store in every case, so they keep their
    // placed values.
    struct Case {
        const char* name;
        float kpx, krx, kry, krz, krw;
        bool positionKept, rotationKept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"zero quaternion", 3, 0, 0, 0, 0, false, true},
        {"not a number in the position", nan, 0, 0, 0, 1, true, false},
        {"infinite rotation", 3, std::numeric_limits<float>::infinity(), 0, 0, 1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        Prefs& p = w.engine().prefs();
        p.SetFloat("KPX", c.kpx);
        p.SetFloat("KRX", c.krx);
        p.SetFloat("KRY", c.kry);
        p.SetFloat("KRZ", c.krz);
        p.SetFloat("KRW", c.krw);
        ASSERT_TRUE(w.LoadScene("ProgressTest"));
        w.Step(2);
        Transform& t = w.Find("pt_player")->transform();
        // The placed x is 0 and the usable stored one is 3, which tells the two apart. A NaN that
        // got through would compare unequal to 0 and fail the case that expects the position kept.
        EXPECT_EQ(t.position().x == 0, c.positionKept);
        if (!c.positionKept) {
            EXPECT_EQ(t.position().x, 3);
        }
        // This constructor takes w first, so (1, 0, 0, 0) is the identity that the second case
        // stores as x = y = z = 0, w = 1.
        Quaternion expected = c.rotationKept ? Euler(0, 30, 0) : Quaternion(1, 0, 0, 0);
        EXPECT_NEAR(Angle(t.rotation(), expected), 0, 1e-3f);
        EXPECT_TRUE(std::isfinite(t.position().x) && std::isfinite(t.rotation().w));
        // One warning per load, even after two frames and with four zero keys at once.
        EXPECT_EQ(Warnings(w, "CheckPoint on \"Player\""), 1u);
    }
}

// Walks the body along z with real physics, one small move per frame.
void Walk(World& w, CharacterBody& body, float toZ) {
    // The body stops within one step of the target, not exactly on it; without that tolerance it
    // could swing back and forth around toZ. The limit of 400 moves, at most 40 units, ends the
    // walk if something blocks the way.
    const float step = 0.1f;
    for (int i = 0; i < 400; ++i) {
        float z = body.transform().position().z;
        if (std::fabs(z - toZ) < step) break;
        body.Move(Vector3(0, 0, z > toZ ? -step : step));
        w.Step();
    }
    // Idle frames after the last move, so that what it set off has been handled before the caller
    // looks.
    w.Step(2);
}

TEST_F(CheckPointTest, EveryEntrySavesTheSevenKeysAndShowsANotice) {
    World w;
    ASSERT_TRUE(w.LoadScene("ProgressTest"));
    w.Step();
    w.ClearEvents();
    auto* body = Get<CharacterBody>(w, "pt_player");
    // Looks notices up by name, since each save creates a new object. Ones switched off do not
    // count, and each one showing must stand at the origin.
    auto shownNotices = [&w] {
        std::size_t shown = 0;
        for (auto& g : w.engine().objects())
            if (g->name == "Saving Notice" && g->activeInHierarchy()) {
                ++shown;
                EXPECT_EQ(g->transform().position(), Vector3(0));
            }
        return shown;
    };
    Walk(w, *body, -12); // through the checkpoint at z = -10
    EXPECT_EQ(shownNotices(), 1u);
    Walk(w, *body, -8); // and back through it
    // The way back takes under a second of frames, so the first notice is still on screen beside
    // the second.
    EXPECT_EQ(shownNotices(), 2u);
    Walk(w, *body, 0); // nowhere near it

    std::vector<std::string> written;
    std::size_t notices = 0;
    for (const TraceEvent& e : w.events()) {
        if (e.kind == "pref_write") written.push_back(e.Get("key"));
        // Creations are counted from the trace by their template, which also finds notices that
        // have already removed themselves.
        if (e.kind == "created" && e.Get("from") == "pr_save_notice") ++notices;
    }
    // Two saves of the seven keys, in order, and nothing else written on the way (the scene key was written
    // on the first frame, before the events were cleared).
    std::vector<std::string> expected;
    for (int n = 0; n < 2; ++n)
        for (const char* k : kPoseKeys)
            expected.push_back(k);
    // Fourteen writes in all. Comparing the whole list also catches a save repeated on each frame
    // spent inside the volume.
    EXPECT_EQ(written, expected);
    EXPECT_EQ(notices, 2u);
    // Each notice goes after its time on screen, so they never pile up; the template stays for the next save.
    w.Step(180);
    EXPECT_EQ(shownNotices(), 0u);
    EXPECT_NE(w.Find("pr_save_notice"), nullptr);
    // The second save was made on the way back, near the volume.
    float z = w.engine().prefs().GetFloat("KPZ", 99);
    // The default of 99 lies outside this range, so a missing key fails here. The range is 1.5 to
    // either side of the volume's centre at z = -10.
    EXPECT_GT(z, -11.5f);
    EXPECT_LT(z, -8.5f);
}

TEST_F(CheckPointTest, VolumesWithAnotherTagSaveNothing) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "floor", "name": "Floor", "static": true, "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
      {"id": "volume", "name": "Volume", "tag": "Finish", "position": [0, 1, -3],
       "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}]},
      {"id": "body", "name": "Body", "tag": "Player", "position": [0, 1, 0],
       "components": [{"type": "CharacterBody", "radius": 0.4, "height": 1.8}, {"type": "CheckPoint"}]}]})"));
    w.Step();
    // Walks right through the volume at z = -3; only its tag differs from what a checkpoint needs.
    Walk(w, *Get<CharacterBody>(w, "body"), -5);
    // Nothing in this scene writes keys at start, so the counts can cover the whole run without
    // clearing the events first.
    EXPECT_EQ(w.Count("pref_write"), 0u);
    EXPECT_EQ(w.Count("created"), 0u);
}

TEST_F(CheckPointTest, ProgressFlagShowsTheTargetOnlyWhenExactlyOne) {
    struct Case {
        bool stored;
        int value;
        bool initiallyActive;
        bool shown;
    };
    // The target starts in the state opposite to the expected one in each case, so the gate has to
    // act. The values 2 and -1 show that the test is for equality with one, not for any nonzero
    // value.
    const Case cases[] = {{false, 0, true, false},
                          {true, 0, true, false},
                          {true, 1, false, true},
                          {true, 2, true, false},
                          {true, -1, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "stored " << c.stored << " value " << c.value);
        World w;
        if (c.stored) w.engine().prefs().SetInt("ActiverTargetting", c.value);
        std::string active = c.initiallyActive ? "true" : "false";
        ASSERT_TRUE(w.LoadText(R"({"objects": [
          {"id": "target", "name": "Target", "active": )" +
                               active + R"(, "components": []},
          {"id": "gate", "name": "Gate", "components": [
            {"type": "ActiveByConditionIfSaveKey", "Target": {"object": "target"}}]}]})"));
        // No frame is stepped: the decision is already made when loading returns.
        EXPECT_EQ(Active(w, "target"), c.shown);
        EXPECT_EQ(Get<ActiveByConditionIfSaveKey>(w, "gate")->Valor, c.stored ? c.value : 0);
    }
}

TEST_F(CheckPointTest, ProgressFlagOnAnInactiveObjectDecidesWhenFirstActivated) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "target", "name": "Target", "active": false, "components": []},
      {"id": "gate", "name": "Gate", "active": false, "components": [
        {"type": "ActiveByConditionIfSaveKey", "Target": {"object": "target"}}]}]})"));
    w.Step();
    // Written after loading, while the gate is still inactive, so the target can only appear if
    // the flag is read at activation.
    w.engine().prefs().SetInt("ActiverTargetting", 1);
    EXPECT_FALSE(Active(w, "target"));
    w.Find("gate")->SetActive(true);
    EXPECT_TRUE(Active(w, "target"));
    // Decided once: a later change of the flag is not read again.
    w.engine().prefs().SetInt("ActiverTargetting", 0);
    w.Find("gate")->SetActive(false);
    w.Find("gate")->SetActive(true);
    EXPECT_TRUE(Active(w, "target"));
}

TEST_F(CheckPointTest, MenuNewGameDeletesOnlyItsList) {
    World w;
    Prefs& p = w.engine().prefs();
    for (const char* k : kPoseKeys)
        p.SetFloat(k, 4);
    p.SetString("Kestrin_Scenes", "Facility");
    p.SetInt("ActiverTargetting", 1);
    p.SetInt("Kestrin_Graphics", 2);
    p.SetFloat("FX", 0.2f);
    p.SetFloat("Controller", 150);
    p.SetInt("SomethingElse", 7);
    ASSERT_TRUE(w.LoadScene("Menu"));
    w.Step();
    Get<NewGameDeletePrefs>(w, "mn_loader")->NewGame();
    // No seeded value is -1, so getting -1 back means that the key is gone.
    for (const char* k : kPoseKeys)
        EXPECT_EQ(p.GetFloat(k, -1), -1) << k;
    EXPECT_EQ(p.GetString("Kestrin_Scenes", "absent"), "absent");
    EXPECT_EQ(p.GetInt("ActiverTargetting", -1), -1);
    // Settings and a key the game does not know survive a new game; only progress is forgotten.
    EXPECT_EQ(p.GetInt("Kestrin_Graphics", -1), 2);
    EXPECT_EQ(p.GetFloat("FX", -1), 0.2f);
    EXPECT_EQ(p.GetFloat("Controller", -1), 150);
    EXPECT_EQ(p.GetInt("SomethingElse", -1), 7);
}

TEST_F(CheckPointTest, SaveGameRecordsTheActiveScene) {
    World w;
    // Seeded with a different scene name, so the check passes only if the key is really
    // overwritten.
    w.engine().prefs().SetString("Kestrin_Scenes", "Menu");
    ASSERT_TRUE(w.LoadScene("ProgressTest"));
    w.Step();
    EXPECT_EQ(w.engine().prefs().GetString("Kestrin_Scenes"), "ProgressTest");
}

TEST_F(CheckPointTest, SaveGameInAnUnnamedSceneKeepsTheStoredScene) {
    World w;
    w.engine().prefs().SetString("Kestrin_Scenes", "Facility");
    // A scene loaded from text has no name. Saving that empty name would lose the level to
    // continue from, so the stored one is kept and a single warning is given.
    ASSERT_TRUE(
        w.LoadText(R"({"objects": [{"id": "s", "name": "S", "components": [{"type": "SaveGame"}]}]})"));
    w.Step();
    EXPECT_EQ(w.engine().prefs().GetString("Kestrin_Scenes"), "Facility");
    EXPECT_EQ(Warnings(w, "SaveGame"), 1u);
}

} // namespace
} // namespace kestrin::testing
