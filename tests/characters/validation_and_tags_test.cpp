// Level-data faults: load-time warnings and no crash; tag searches served from the engine's tag index.
#include "characters_fixture.h"

namespace kestrin::testing {
namespace {

TEST(CharactersLevelData, FaultsWarnAtLoadAndNothingCrashes) {
    RegisterAll();
    World w;
    ASSERT_TRUE(w.LoadText(LevelText(
        {Floor(), Marker("wp", "NPC", Vector3(5, 0, 5)), Marker("prey", "Character", Vector3(1, 0, 1)),
         R"({"id": "bare_enemy", "name": "Bare enemy", "components": [
        {"type": "EnemyAi", "velocitys": [0], "attackRandomList": []}, {"type": "EnemyAiVoice", "soundsFx": [null]},
        {"type": "EnemyAiAttack"}]})",
         R"({"id": "bare_std", "name": "Bare standard", "components": [
        {"type": "NpcStandardEnemy"}]})",
         R"({"id": "bare_civ", "name": "Bare civilian", "components": [
        {"type": "ThirCharacterAI", "npcMode": "Patrol"}, {"type": "SphereCollider", "isTrigger": true}]})",
         R"({"id": "bare_steps", "name": "Bare steps", "components": [
        {"type": "NpcFootStepSystem", "Tags": ["Concrete", "Grass", "Dirt"]}]})",
         R"({"id": "bare_feet", "name": "Bare feet", "components": [
        {"type": "FootController"}, {"type": "HandController", "Distances": -1}]})",
         R"({"id": "bare_player", "name": "Bare player", "tag": "Player", "position": [0, 1, 3],
        "components": [{"type": "GameOver"}, {"type": "GameOverLook", "state": "GameOver"}]})"})));
    for (const char* expected :
         {"no navigation agent", "velocitys", "attackRandomList", "headTransform", "trigger", "soundsFx",
          "m_Resources.Eye", "m_MachinePatrol.TagToPatrol", "m_MachinePatrol.PatrolWalkID", "Agent", "Blood",
          "groundDistance", "holds 3 entries of 6", "Layer", "Distances", "BlackScreen"})
        EXPECT_TRUE(HasWarning(w, expected)) << expected;
    w.StepSeconds(6);
    // The bare player's game over switches off only what it has.
    Comp<GameOver>(w, "bare_player")->SetGameOver();
    Comp<EnemyAi>(w, "bare_enemy")->AttackEffect();
    Comp<ThirCharacterAI>(w, "bare_civ")->Die();
    w.StepSeconds(1);
    EXPECT_EQ(w.Find("bare_civ")->tag(), "Untagged");
}

// Every tagged list of these components comes from the tag index: the lists equal its answers, and the number
// of index lookups per frame is exactly the number of tag searches the components make.
TEST(CharactersTagSearches, ServedFromTheTagIndex) {
    RegisterAll();
    World w;
    std::vector<std::string> objs{Floor()};
    for (int i = 0; i < 2; ++i)
        Append(objs, Enemy("enemy" + std::to_string(i), Vector3(-20 + 40.0f * i, 0, 20)));
    for (int i = 0; i < 10; ++i)
        Append(objs, Civilian("civ" + std::to_string(i), Vector3(-18 + 4.0f * i, 0, -20)));
    for (int i = 0; i < 4; ++i)
        objs.push_back(Marker("wp" + std::to_string(i), "NPC", Vector3(-15 + 10.0f * i, 0, 0)));
    for (int i = 0; i < 4; ++i)
        objs.push_back(Marker("pp" + std::to_string(i), "PeoplePath", Vector3(-15 + 10.0f * i, 0, -10)));
    // Tagged but inactive: the index does not hold it, so no list may.
    objs.push_back(
        R"({"id": "sleeping", "name": "Sleeping", "tag": "NPC", "active": false, "components": []})");
    for (int i = 0; i < 2; ++i)
        objs.push_back(R"({"id": "std)" + std::to_string(i) + R"(", "name": "Std", "position": [)" +
                       FormatFloat(-25 + 50.0f * i) + R"(, 0, -28], "components": [
            {"type": "NpcStandardEnemy", "m_MachinePatrol": {"TagToPatrol": "NPC", "PatrolWalkID": "PatrolWalk"}}]})");
    for (int i = 0; i < 300; ++i)
        objs.push_back(R"({"id": "clutter)" + std::to_string(i) +
                       R"(", "name": "Clutter", "components": []})");
    ASSERT_TRUE(w.LoadText(LevelText(objs)));
    w.Step(3);
    Engine& e = w.engine();
    std::uint64_t before = e.tagSearches();
    w.Step();
    // Enemy: hunted and waypoints; civilian: path points and enemies; standard enemy without a player in the
    // level: the player search, then the waypoints. The sound listener and the renderer each look up the main
    // camera once.
    constexpr std::uint64_t kFrameSearches = 2u * 2 + 10u * 2 + 2u * 2 + 2u;
    EXPECT_EQ(e.tagSearches() - before, kFrameSearches);
    auto same = [](const std::vector<Ref<GameObject>>& list, const std::vector<GameObject*>& index) {
        if (list.size() != index.size()) return false;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].get() != index[i]) return false;
        return true;
    };
    auto* enemy = Comp<EnemyAi>(w, "enemy0");
    EXPECT_TRUE(same(enemy->contras, e.FindGameObjectsWithTag("Character")));
    EXPECT_TRUE(same(enemy->path, e.FindGameObjectsWithTag("NPC")));
    EXPECT_EQ(enemy->path.size(), 4u);
    auto* civ = Comp<ThirCharacterAI>(w, "civ3");
    EXPECT_TRUE(same(civ->Points, e.FindGameObjectsWithTag("PeoplePath")));
    EXPECT_TRUE(same(civ->contras, e.FindGameObjectsWithTag("Monster")));
    EXPECT_TRUE(same(Comp<NpcStandardEnemy>(w, "std1")->m_MachinePatrol.TargetPatrol,
                     e.FindGameObjectsWithTag("NPC")));
    // A tag change shows in the next frame's lists with no further kind of search.
    w.Find("sleeping")->SetActive(true);
    w.Find("wp0")->SetTag("Untagged");
    before = e.tagSearches();
    w.Step();
    EXPECT_EQ(e.tagSearches() - before, kFrameSearches);
    EXPECT_TRUE(same(enemy->path, e.FindGameObjectsWithTag("NPC")));
    EXPECT_EQ(enemy->path.back().get(), w.Find("sleeping"));
}

} // namespace
} // namespace kestrin::testing
