// The whole game end to end: the scripted playthrough of the demo, from the Menu into the Facility, a
// checkpoint, a game over, the timed reload and the restored pose; then a second run on the same store.
#include "backends/sqlite/sqlite_prefs.h"
#include "game.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/ui.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kestrin;
using kestrin::testing::World;
using kestrin::testing::WorldOptions;

namespace {

struct Recorded {
    std::unique_ptr<World> world;
    std::vector<TraceEvent> events;
    // Game time of the first event of a kind whose fields contain the text, or -1.
    double When(const std::string& kind, const std::string& text = "") const {
        for (auto& e : events) {
            if (e.kind != kind) continue;
            bool match = text.empty();
            for (auto& [k, v] : e.fields)
                match = match || v.find(text) != std::string::npos;
            if (match) return e.time;
        }
        return -1;
    }
};

std::unique_ptr<World> MakeWorld(const std::string& prefs) {
    RegisterGameComponents();
    WorldOptions o;
    o.prefsPath = prefs;
    return std::make_unique<World>(o);
}

void Play(World& w, float seconds) {
    int frames = static_cast<int>(seconds * 60 + 0.5f);
    for (int i = 0; i < frames; ++i) {
        w.engine().scenes().WaitForBackgroundBuilds();
        w.Step();
    }
}

std::string FreshStore(const std::string& name) {
    std::string p = kestrin::testing::TempPath(name);
    for (const char* s : {"", "-wal", "-shm"})
        std::filesystem::remove(p + s);
    return p;
}

} // namespace

TEST(Playthrough, MenuToLevelCheckpointGameOverAndReloadAtTheSavedPose) {
    std::string store = FreshStore("playthrough.db");
    auto w = MakeWorld(store);
    std::string err;
    ASSERT_TRUE(
        w->engine().input().LoadScript(kestrin::testing::ContentDir() + "/demo/playthrough.json", &err))
        << err;
    ASSERT_TRUE(w->LoadScene("Menu", &err)) << err;

    // The Menu's graphics choice (the script picks entry 1) applies in the level from its first frame: the
    // quality level is put back to another value as the level becomes active, and read after its first frame.
    bool levelActivated = false;
    int qualityAfterFirstLevelFrame = -1;
    w->engine().AddListener([&](const TraceEvent& e) {
        if (e.kind == "scene_activated" && e.Get("scene") == "Facility" && qualityAfterFirstLevelFrame < 0)
            levelActivated = true;
    });
    Recorded run;
    for (int i = 0; i < 40 * 60; ++i) {
        w->engine().scenes().WaitForBackgroundBuilds();
        bool firstLevelFrame = levelActivated && qualityAfterFirstLevelFrame < 0;
        if (firstLevelFrame) QualitySettings::SetQualityLevel(2);
        w->Step();
        if (firstLevelFrame) qualityAfterFirstLevelFrame = QualitySettings::GetQualityLevel();
    }
    run.events = w->events();
    for (auto& m : w->engine().warnings())
        ADD_FAILURE() << "warning: " << m;

    EXPECT_EQ(qualityAfterFirstLevelFrame, 1); // stored choice 1 selects quality level 1
    EXPECT_GE(run.When("url", "https://"), 0);
    double levelStart = run.When("scene_activated", "Facility");
    ASSERT_GT(levelStart, 0);
    double saved = run.When("pref_write", "KPZ");
    double caught = run.When("log", "caught Player");
    double gameOver = run.When("log", "game over");
    ASSERT_GT(saved, levelStart);
    ASSERT_GT(caught, saved);
    EXPECT_NEAR(gameOver - caught, 1.0, 1.0 / 60 + 1e-6); // game over one second after the catch
    EXPECT_GE(run.When("log", "Player collected 3 of 3"), levelStart);
    EXPECT_GE(run.When("pause", "on"), levelStart);

    // The timed reload brought the level back and the player stands at the pose saved last.
    int activations = 0;
    double reload = -1;
    for (auto& e : run.events)
        if (e.kind == "scene_activated" && e.Get("scene") == "Facility" && ++activations == 2)
            reload = e.time;
    ASSERT_GT(reload, gameOver);
    GameObject* player = w->engine().FindById("pl_player");
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->GetComponent<CharacterBody>()->enabled());
    EXPECT_EQ(PlayerPrefs::GetString("Kestrin_Scenes", "Menu"), "Facility");

    // A second process on the same store: "continue" in the Menu loads the saved level, and the checkpoint
    // puts the player at the stored pose before its first frame.
    float kpx = PlayerPrefs::GetFloat("KPX", 1e9f), kpz = PlayerPrefs::GetFloat("KPZ", 1e9f);
    w.reset();
    auto second = MakeWorld(store);
    ASSERT_TRUE(second->LoadScene("Menu", &err)) << err;
    second->Step();
    second->engine().FindById("mn_btn_continue")->GetComponent<Button>()->Click();
    Play(*second, 5);
    EXPECT_EQ(second->engine().scenes().activeSceneName(), "Facility");
    GameObject* p2 = second->engine().FindById("pl_player");
    ASSERT_NE(p2, nullptr);
    Vector3 pos = p2->transform().position();
    EXPECT_NEAR(pos.x, kpx, 0.05f);
    EXPECT_NEAR(pos.z, kpz, 0.05f);
}
