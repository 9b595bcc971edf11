// The shipped content as a newcomer first meets it: every scene of the catalogue and every demo input script
// loads without a single warning.
#include "game.h"
#include "platform/input.h"
#include "platform/scenes.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestrin;

TEST(ShippedContent, EverySceneLoadsAndStartsWithoutAWarning) {
    RegisterGameComponents();
    auto names = SceneManager::CatalogueOf(kestrin::testing::ContentDir());
    ASSERT_GE(names.size(), 9u);
    for (const std::string& name : names) {
        kestrin::testing::World w;
        std::string err;
        ASSERT_TRUE(w.LoadScene(name, &err)) << name << ": " << err;
        w.Step(2); // the first frames' Start steps report what they cannot do
        for (auto& m : w.engine().warnings())
            ADD_FAILURE() << name << ": " << m;
    }
}

TEST(ShippedContent, EveryDemoInputScriptLoadsWithoutAWarning) {
    RegisterGameComponents();
    kestrin::testing::World w;
    int scripts = 0;
    for (auto& e : std::filesystem::directory_iterator(kestrin::testing::ContentDir() + "/demo")) {
        if (e.path().extension() != ".json") continue;
        ++scripts;
        std::string err;
        std::vector<std::string> warnings;
        EXPECT_TRUE(w.engine().input().LoadScript(e.path().string(), &err, &warnings)) << err;
        for (auto& m : warnings)
            ADD_FAILURE() << m;
        w.engine().input().ClearScript();
    }
    EXPECT_GE(scripts, 5);
}
