// Game over on the player body, and the camera turned toward the attacker's head.
#include "characters_fixture.h"

namespace kestrin::testing {
namespace {

// Checks what a game over does to the player, the sounds and the camera. PlayerLevel supplies a
// floor, a player, a playing radio and a hidden sound source, and the tests end the game by a
// direct call or by contact with an object tagged "Hit". The remaining tests drive GameOverLook
// with plain markers for head and anchor, so its turning and following can be measured without an
// enemy or a player. It leaves the camera alone until its state is GameOver and both transforms
// are set.
std::vector<std::string> PlayerLevel(std::vector<std::string> extra = {}) {
    std::vector<std::string> objs{Floor()};
    Append(objs, Player(Vector3(0, 1, 0)));
    objs.push_back(R"({"id": "radio", "name": "Radio", "position": [3, 1, 0], "components": [
        {"type": "AudioSource", "clip": "characters/enemy/voice_idle.wav", "loop": true, "playOnAwake": true}]})");
    objs.push_back(R"({"id": "later", "name": "Later", "active": false, "components": [
        {"type": "AudioSource", "clip": "characters/enemy/voice_chase.wav", "loop": true, "playOnAwake": true}]})");
    Append(objs, extra);
    return objs;
}

TEST(GameOver, TwoGameOversAddOneReverbZoneAndLaterSoundsPlay) {
    RegisterAll();
    World w;
    ASSERT_TRUE(w.LoadText(LevelText(PlayerLevel())));
    w.Step();
    auto* radio = Comp<AudioSource>(w, "radio");
    ASSERT_TRUE(radio->isPlaying());
    auto* go = Comp<GameOver>(w, "player");
    // Called directly, with no attacker in the level, so what follows is the work of this
    // component alone.
    go->SetGameOver();
    // The black screen's own sound comes after the silencing.
    EXPECT_TRUE(w.Find("black")->activeSelf());
    EXPECT_TRUE(Comp<AudioSource>(w, "black")->isPlaying());
    go->SetGameOver();
    std::vector<AudioReverbZone*> zones;
    // Collects all zones on the player, because fetching a single component would not reveal a
    // second one.
    w.Find("player")->GetComponents(zones);
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0]->reverbPreset, AudioReverbPreset::Psychotic);
    EXPECT_FALSE(go->CanAdd);
    EXPECT_FALSE(radio->enabled());
    EXPECT_FALSE(radio->isPlaying());
    EXPECT_FALSE(Comp<PlayerController>(w, "player")->enabled());
    EXPECT_FALSE(Comp<CharacterBody>(w, "player")->enabled());
    // The repeat searched the sources again, the black screen's now among them; an object shown later still
    // plays.
    EXPECT_FALSE(Comp<AudioSource>(w, "black")->enabled());
    // The object was inactive during both searches, so its source was not silenced and starts to
    // play on activation.
    w.Find("later")->SetActive(true);
    w.Step(30);
    EXPECT_TRUE(Comp<AudioSource>(w, "later")->isPlaying());
    EXPECT_FALSE(radio->enabled()) << "a silenced source stays silenced";
    // Looks through the whole event trace, since other events may come before or after the reverb
    // entry.
    bool traced = false;
    for (auto& e : w.events())
        traced |= e.kind == "reverb" && e.Get("preset") == "Psychotic";
    EXPECT_TRUE(traced);
}

TEST(GameOver, HitContactEndsTheGameWithoutTheCamera) {
    RegisterAll();
    World w;
    // The blade is a trigger box 1 unit wide around x = 8, so the player at x = 0 does not touch
    // it until the teleport.
    ASSERT_TRUE(w.LoadText(
        LevelText(PlayerLevel({R"({"id": "blade", "name": "Blade", "tag": "Hit", "position": [8, 1, 0],
        "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 2, 1]}]})"}))));
    w.Step();
    Quaternion cam = w.Find("camera")->transform().rotation();
    EXPECT_FALSE(w.Find("black")->activeSelf());
    Comp<CharacterBody>(w, "player")->Teleport(Vector3(8, 1, 0));
    w.Step(3);
    EXPECT_TRUE(w.Find("black")->activeSelf());
    EXPECT_FALSE(Comp<CharacterBody>(w, "player")->enabled());
    // Unlike a catch by the enemy, this contact leaves the camera in the InGame state with look
    // control on and its rotation unchanged.
    EXPECT_EQ(Comp<GameOverLook>(w, "camera")->state, GameOverLook::CameraState::InGame);
    EXPECT_TRUE(Comp<MouseLook>(w, "camera")->enabled());
    EXPECT_LT(Angle(cam, w.Find("camera")->transform().rotation()), 0.01f);
}

struct TiltCase {
    const char* name;
    Vector3 head; // relative to the camera
    int tilt;     // sign of the settled forward's height
};

class GameOverLookTilt : public ::testing::TestWithParam<TiltCase> {};

TEST_P(GameOverLookTilt, TurnsTowardTheHeadWithTheUnflippedHeight) {
    RegisterAll();
    World w;
    // The anchor sits exactly where the camera is, so following it moves nothing and just the
    // rotation is tested.
    ASSERT_TRUE(w.LoadText(LevelText({R"({"id": "cam", "name": "Cam", "position": [0, 1.6, 0], "components": [
        {"type": "GameOverLook", "headTransform": {"object": "head"}, "posTransform": {"object": "anchor"}}]})",
                                      Marker("head", "Untagged", Vector3(0, 1.6f, 0) + GetParam().head),
                                      Marker("anchor", "Untagged", Vector3(0, 1.6f, 0))})));
    auto* look = Comp<GameOverLook>(w, "cam");
    w.Step(10);
    // Quaternion takes w first, so (1, 0, 0, 0) is the identity, the camera's starting rotation.
    EXPECT_LT(Angle(w.Find("cam")->transform().rotation(), Quaternion(1, 0, 0, 0)), 1e-3)
        << "in game: untouched";
    look->GameOverCinematic();
    w.StepSeconds(3);
    // n points from the head to the camera. Flipping x and z turns it toward the head, but y keeps
    // its sign, so the tilt is mirrored. A head at (0, 1, 4) gives n = (0, -0.24, -0.97) and an
    // expected forward of (0, -0.24, 0.97): toward the head, yet looking down.
    Vector3 n = Normalized(-GetParam().head);
    Vector3 expected = Normalized(Vector3(-n.x, n.y, -n.z));
    Vector3 f = w.Find("cam")->transform().forward();
    EXPECT_GT(glm::dot(f, expected), 0.9999f);
    // The product is positive when both have the same sign. This needs a head with z other than 0,
    // which the cases below keep to.
    EXPECT_GT(f.z * GetParam().head.z, 0) << "horizontally toward the head";
    // A level head has no sign to compare, so the height is checked against 0 instead.
    if (GetParam().tilt == 0) {
        EXPECT_NEAR(f.y, 0, 1e-4);
    } else {
        EXPECT_EQ(f.y > 0 ? 1 : -1, GetParam().tilt);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, GameOverLookTilt,
                         ::testing::Values(TiltCase{"HeadAboveTiltsDown", {0, 1, 4}, -1},
                                           TiltCase{"HeadLevel", {1, 0, 4}, 0},
                                           TiltCase{"HeadBelowTiltsUp", {0, -1, -4}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GameOverLook, FollowsTheAnchorAndNeedsBothTransforms) {
    RegisterAll();
    World w;
    // The level sets the state to GameOver directly but gives no posTransform, so the camera has a
    // head to look at and no anchor.
    ASSERT_TRUE(w.LoadText(LevelText({R"({"id": "cam", "name": "Cam", "position": [0, 1.6, 0], "components": [
        {"type": "GameOverLook", "state": "GameOver", "headTransform": {"object": "head"}}]})",
                                      Marker("head", "Untagged", Vector3(0, 2, 5)),
                                      Marker("anchor", "Untagged", Vector3(2, 1.6f, 3))})));
    w.Step(30);
    Transform& cam = w.Find("cam")->transform();
    // Compared exactly: after 30 frames not even a small drift is accepted.
    EXPECT_EQ(cam.position(), Vector3(0, 1.6f, 0)) << "no anchor: the camera keeps its pose";
    EXPECT_LT(Angle(cam.rotation(), Quaternion(1, 0, 0, 0)), 1e-4);
    auto* look = Comp<GameOverLook>(w, "cam");
    // The gap to the anchor is 2 along x, so the next frame should move the camera by 2 x 5/60,
    // about 0.167.
    look->posTransform = Ref<Transform>(&w.Find("anchor")->transform());
    w.Step();
    // One frame closes 5 x frame time of the gap.
    EXPECT_NEAR(cam.position().x, 2 * 5.0f / 60, 1e-4);
    Transform& anchor = w.Find("anchor")->transform();
    // Over 4 seconds the anchor goes from x = 2 to 4.39, long enough for the first gap to close
    // and leave just the steady lag.
    for (int f = 0; f < 240; ++f) {
        anchor.SetPosition(Vector3(2 + f * 0.01f, 1.6f, 3));
        w.Step();
    }
    // Closing 5/60 of the gap a frame behind an anchor moving 0.01 a frame settles 0.11 behind it.
    EXPECT_LT(Distance(cam.position(), anchor.position()), 0.12f) << "keeps following the moving anchor";
    // The anchor now rests. Over 90 frames the lag shrinks by 55/60 a frame, to about 0.0004 of
    // its size, so 0.11 ends far below the limit of 0.001.
    w.StepSeconds(1.5f);
    EXPECT_LT(Distance(cam.position(), anchor.position()), 0.001f);
}

} // namespace
} // namespace kestrin::testing
