// The Facility as a whole: every fragment together loads without a warning, and the player stands on the
// floor.
#include "game.h"
#include "platform/physics.h"
#include "platform/scenes.h"
#include "support/world.h"

#include <gtest/gtest.h>

using namespace kestrin;

TEST(Facility, AllFragmentsLoadCleanAndThePlayerStandsOnTheFloor) {
    RegisterGameComponents();
    kestrin::testing::World w;
    std::string err;
    ASSERT_TRUE(w.LoadScene("Facility", &err)) << err;
    for (auto& m : w.engine().warnings())
        ADD_FAILURE() << m;
    w.Step(30);
    GameObject* body = w.engine().FindById("pl_player");
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->CompareTag("Player"));
    EXPECT_TRUE(w.engine().FindById("pl_camera")->CompareTag("MainCamera"));
    EXPECT_TRUE(body->GetComponent<CharacterBody>()->isGrounded());
    EXPECT_NEAR(body->transform().position().z, -20.0f, 0.01f);
    // Each system of the level is there.
    for (const char* tag : {"NPC", "PeoplePath", "Character", "Monster", "Chekpoint", "Tank"})
        EXPECT_FALSE(w.engine().FindGameObjectsWithTag(tag).empty()) << tag;
}

TEST(Facility, EveryCatalogueSceneLoads) {
    RegisterGameComponents();
    kestrin::testing::World w;
    for (auto& name : w.engine().scenes().Catalogue()) {
        std::string err;
        EXPECT_TRUE(w.LoadScene(name, &err)) << name << ": " << err;
        w.Step(2);
    }
}
