// The generated Crowd scene: the committed file is what its generator writes, it holds 48 civilians and 12
// pursuing enemies on a navigation mesh, loads without a warning, and is not offered by the menu.
#include "characters/enemy_ai.h"
#include "characters/thir_character_ai.h"
#include "game.h"
#include "platform/navigation.h"
#include "platform/scenes.h"
#include "support/crowd_level.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kestrin;

TEST(CrowdScene, CommittedFileIsTheGeneratorsAndLoadsClean) {
    std::ifstream in(kestrin::testing::ContentDir() + "/scenes/Crowd.json", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), kestrin::testing::CrowdLevel(60)) << "run make_crowd_scene to bring it up to date";

    RegisterGameComponents();
    kestrin::testing::World w;
    std::string err;
    ASSERT_TRUE(w.LoadScene("Crowd", &err)) << err;
    for (auto& m : w.engine().warnings())
        ADD_FAILURE() << m;
    EXPECT_EQ(w.engine().FindObjectsOfType<ThirCharacterAI>().size(), 48u);
    EXPECT_EQ(w.engine().FindObjectsOfType<EnemyAi>().size(), 12u);
    w.StepSeconds(3);
    // The enemies hunt: some chase within the first seconds.
    int chasing = 0;
    for (auto* e : w.engine().FindObjectsOfType<EnemyAi>())
        chasing += e->npcMode == EnemyAi::BehaviourNPC::Persecution;
    EXPECT_GT(chasing, 0);

    std::ifstream menu(kestrin::testing::ContentDir() + "/scenes/Menu.json");
    std::stringstream m;
    m << menu.rdbuf();
    EXPECT_EQ(m.str().find("Crowd"), std::string::npos);
}
