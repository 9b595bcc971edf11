#include "progress_fixture.h"

#include "platform/app.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "progress/checkpoints.h"
#include "progress/scene_loading.h"

#include <chrono>
#include <filesystem>
#include <thread>

namespace kestrin::testing {
namespace {

// A menu with a loader, its bar and its screens; the loader sits outside the panel it hides.
const char* kLoaderScene = R"({"objects": [
  {"id": "main", "name": "Main", "components": []},
  {"id": "loading", "name": "Loading", "active": false, "components": []},
  {"id": "bar", "name": "Bar", "parent": "loading", "components": [{"type": "Image", "fillAmount": 0}]},
  {"id": "delay", "name": "Delay", "active": false, "components": []},
  {"id": "loader", "name": "Loader", "components": [
    {"type": "Cargar", "Imagen": {"object": "bar", "component": "Image"}, "MainObject": {"object": "main"},
     "DelayScreen": {"object": "delay"}, "LoadingScreen": {"object": "loading"}},
    {"type": "CargarJuego", "Imagen": {"object": "bar", "component": "Image"}, "MainObject": {"object": "main"},
     "DelayScreen": {"object": "delay"}, "LoadingScreen": {"object": "loading"}}]}
]})";

class SceneLoadingTest : public ProgressTest {
  protected:
    // Lets the build thread finish. The load's progress still reads 0 until the next frame: what the loader
    // sees in the frame that started the load never depends on the thread.
    static bool WaitBuilt(World& w, const AsyncOperation& op) {
        w.engine().scenes().WaitForBackgroundBuilds();
        return op.progress() == 0.0f;
    }
    static double ActivationTime(World& w, const std::string& scene) {
        for (const TraceEvent& e : w.events())
            if (e.kind == "scene_activated" && e.Get("scene") == scene) return e.time;
        return -1;
    }
};

TEST_F(SceneLoadingTest, ReadyLoadHoldsForTheDelayWithTheBarFull) {
    World w;
    ASSERT_TRUE(w.LoadText(kLoaderScene));
    w.Step();
    auto* cargar = Get<Cargar>(w, "loader");
    EXPECT_FLOAT_EQ(cargar->DelayTime, 3);
    cargar->Comenzar("ProgressTest");
    EXPECT_FALSE(Active(w, "main"));
    EXPECT_TRUE(Active(w, "loading"));
    EXPECT_FALSE(Active(w, "delay"));
    ASSERT_TRUE(cargar->operation());
    // The load is built before the loader next looks, so the first progress it sees is 0.9.
    ASSERT_TRUE(WaitBuilt(w, *cargar->operation()));
    w.Step();
    const double held = w.engine().time();
    EXPECT_TRUE(Active(w, "delay"));
    EXPECT_FLOAT_EQ(Get<Image>(w, "bar")->fillAmount, 1);
    EXPECT_FALSE(cargar->operation()->allowSceneActivation);
    w.StepSeconds(2.9f);
    EXPECT_EQ(w.engine().scenes().activeSceneName(), "");
    EXPECT_FLOAT_EQ(Get<Image>(w, "bar")->fillAmount, 1);
    ASSERT_TRUE(StepUntilScene(w, "ProgressTest", 1));
    double activated = ActivationTime(w, "ProgressTest");
    EXPECT_GE(activated - held, 3.0 - 1e-6);
    EXPECT_LE(activated - held, 3.0 + 2.5 / 60);
}

// A run at a fixed frame time holds a load for a set number of frames: the bar rises evenly, is full in the
// frame after the hold, and the delay screen then holds the activation for its full delay, as for any load;
// without a hold the build is ready in the next frame, shown as a full bar with the delay screen. Both take
// the same frames every run.
struct HeldLoadCase {
    const char* name;
    long frames;
    std::vector<float> fills; // the bar after each frame while the menu lives
    bool delayShown;
    int activatedInFrame; // counted from the first frame after Comenzar
};
class HeldLoad : public SceneLoadingTest, public ::testing::WithParamInterface<HeldLoadCase> {};

TEST_P(HeldLoad, BarDelayAndActivationFollowTheHeldFrames) {
    const HeldLoadCase& c = GetParam();
    World w;
    ASSERT_TRUE(w.LoadText(kLoaderScene));
    w.engine().scenes().HoldBackgroundLoads(c.frames);
    w.Step();
    auto* cargar = Get<Cargar>(w, "loader");
    cargar->Comenzar("ProgressTest");
    std::shared_ptr<AsyncOperation> op = cargar->operation();
    ASSERT_TRUE(op);
    EXPECT_EQ(op->progress(), 0.0f) << "nothing shown before the first frame, whatever the build thread did";
    std::vector<float> fills;
    bool delayShown = false;
    int frame = 0;
    while (w.engine().scenes().activeSceneName() != "ProgressTest" && frame < 400) {
        w.engine().scenes().WaitForBackgroundBuilds(); // as the executable does before each frame
        w.Step();
        ++frame;
        if (w.engine().scenes().activeSceneName() == "ProgressTest") break;
        delayShown = delayShown || Active(w, "delay");
        if (fills.size() < c.fills.size() + 2) fills.push_back(Get<Image>(w, "bar")->fillAmount);
    }
    EXPECT_EQ(frame, c.activatedInFrame);
    EXPECT_EQ(delayShown, c.delayShown);
    if (c.delayShown) fills.resize(std::min(fills.size(), c.fills.size())); // a full bar held for the delay
    ASSERT_EQ(fills.size(), c.fills.size());
    for (std::size_t i = 0; i < fills.size(); ++i)
        EXPECT_NEAR(fills[i], c.fills[i], 1e-6f) << "frame " << i + 1;
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(op->progress(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, HeldLoad,
    ::testing::Values(HeldLoadCase{"RisingBarThenTheDelayScreen", 4, {0, 0.25f, 0.5f, 0.75f, 1}, true, 185},
                      HeldLoadCase{"OneFrameThenTheDelayScreen", 1, {0, 1}, true, 182},
                      HeldLoadCase{"ReadyNextFrameWithTheDelayScreen", 0, {1, 1, 1}, true, 181}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneLoadingTest, DelayCountsGameTime) {
    World w;
    ASSERT_TRUE(w.LoadText(kLoaderScene));
    auto* cargar = Get<Cargar>(w, "loader");
    cargar->DelayTime = 1;
    cargar->Comenzar("ProgressTest");
    ASSERT_TRUE(WaitBuilt(w, *cargar->operation()));
    w.Step();
    w.engine().SetTimeScale(0);
    w.StepSeconds(3);
    EXPECT_EQ(w.engine().scenes().activeSceneName(), "");
    w.engine().SetTimeScale(1);
    EXPECT_TRUE(StepUntilScene(w, "ProgressTest", 1.2f));
}

// A load that is already over when the loader first looks (here: refused by the scene catalogue) ends the
// sequence at once, with no delay screen; the loader puts the menu back instead of leaving a loading screen
// up.
TEST_F(SceneLoadingTest, RefusedSceneEndsAtOnceAndShowsTheMenuAgain) {
    const char* names[] = {"NoSuchScene", "../scenes/Menu", "facility/progress", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        World w;
        ASSERT_TRUE(w.LoadText(kLoaderScene));
        w.Step();
        Get<Cargar>(w, "loader")->Comenzar(name);
        EXPECT_TRUE(Get<Cargar>(w, "loader")->operation()->isDone());
        w.Step(3);
        EXPECT_EQ(w.engine().sequenceCount(), 0u);
        EXPECT_TRUE(Active(w, "main"));
        EXPECT_FALSE(Active(w, "loading"));
        EXPECT_FALSE(Active(w, "delay"));
        EXPECT_EQ(w.Count("scene_activated"), 0u);
        EXPECT_GE(Warnings(w, "Cargar on \"Loader\""), 1u);
    }
}

TEST_F(SceneLoadingTest, ContinueLoadsTheStoredSceneOrTheMenu) {
    struct Case {
        const char* stored;
        const char* expected;
    };
    const Case cases[] = {{nullptr, "Menu"}, {"ProgressTest", "ProgressTest"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        World w;
        if (c.stored) w.engine().prefs().SetString("Kestrin_Scenes", c.stored);
        ASSERT_TRUE(w.LoadText(kLoaderScene));
        w.Step();
        auto* cj = Get<CargarJuego>(w, "loader");
        EXPECT_EQ(cj->Valor, c.expected);
        EXPECT_EQ(cj->UltimaPartida, c.expected);
        // Read once per visit: a later change of the key is not followed.
        w.engine().prefs().SetString("Kestrin_Scenes", "Elsewhere");
        cj->Comenzar();
        EXPECT_TRUE(StepUntilScene(w, c.expected));
    }
}

TEST_F(SceneLoadingTest, MenuContinueOnAnEmptyStoreLoadsTheMenuAgain) {
    World w;
    ASSERT_TRUE(w.LoadScene("Menu"));
    w.Step();
    w.ClearEvents();
    Get<Button>(w, "mn_btn_continue")->Click();
    ASSERT_TRUE(StepUntilActivated(w));
    EXPECT_EQ(w.Count("scene_activated"), 1u);
    EXPECT_GE(ActivationTime(w, "Menu"), 0);
    EXPECT_EQ(w.engine().scenes().activeSceneName(), "Menu");
}

// The black screen of a game over reloads the saved level after its delay, and the player is back at the
// checkpoint pose.
TEST_F(SceneLoadingTest, TimedReloadBringsTheSavedLevelBackAtTheCheckpoint) {
    World w;
    ASSERT_TRUE(w.LoadScene("ProgressTest"));
    w.Step();
    Transform& t = w.Find("pt_player")->transform();
    t.SetPositionAndRotation(Vector3(3, 1, 6), Euler(0, 120, 0));
    Get<CheckPoint>(w, "pt_player")->Guardar();
    w.Step();
    w.ClearEvents();
    w.Find("pr_black_screen")->SetActive(true);
    EXPECT_EQ(Get<RecargarPorTiempo>(w, "pr_black_screen")->SceneTo, "ProgressTest");
    w.StepSeconds(2);
    w.engine().SetTimeScale(0); // paused: the delay stands still
    w.StepSeconds(2);
    w.engine().SetTimeScale(1);
    w.StepSeconds(0.9f);
    EXPECT_EQ(w.Count("scene_load"), 0u);
    ASSERT_TRUE(StepUntilActivated(w));
    EXPECT_EQ(w.Count("scene_activated"), 1u);
    w.Step();
    Transform& again = w.Find("pt_player")->transform();
    EXPECT_NEAR(Distance(again.position(), Vector3(3, 1, 6)), 0, 1e-5f);
    EXPECT_NEAR(Angle(again.rotation(), Euler(0, 120, 0)), 0, 1e-3f);
    EXPECT_FALSE(Active(w, "pr_black_screen"));
}

TEST_F(SceneLoadingTest, TimedLoadWaitsItsTimer) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [{"id": "t", "name": "T", "components": [
      {"type": "CargarPorTiempo", "SceneTo": "ProgressTest", "Timer": 1.5}]}]})"));
    w.StepSeconds(1.4f);
    EXPECT_EQ(w.Count("scene_load"), 0u);
    EXPECT_TRUE(StepUntilScene(w, "ProgressTest", 2));
}

TEST_F(SceneLoadingTest, SimpleLoaderLoadsAtTheEndOfTheFrame) {
    World w;
    ASSERT_TRUE(
        w.LoadText(R"({"objects": [{"id": "l", "name": "L", "components": [{"type": "SimpleLoader"}]}]})"));
    Get<SimpleLoader>(w, "l")->Cargar("ProgressTest");
    EXPECT_EQ(w.engine().scenes().activeSceneName(), "");
    w.Step();
    EXPECT_EQ(w.engine().scenes().activeSceneName(), "ProgressTest");
}

// Volumes entered by moving bodies: the end of level reacts to its tag only, quitting to any body.
TEST_F(SceneLoadingTest, FinishSceneByTagAndSalirByAnyBody) {
    struct Case {
        const char* component;
        const char* bodyTag;
        bool fadeOut, quit;
    };
    const Case cases[] = {{"FinishScene", "Player", true, false},
                          {"FinishScene", "Character", false, false},
                          {"Salir", "Character", false, true},
                          {"Salir", "Player", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.component << " " << c.bodyTag);
        World w;
        std::string comp =
            std::string(R"({"type": ")") + c.component + "\"" +
            (std::string(c.component) == "FinishScene" ? R"(, "FadeOut": {"object": "fade"})" : "") + "}";
        ASSERT_TRUE(w.LoadText(R"({"objects": [
          {"id": "floor", "name": "Floor", "static": true, "position": [0, -0.5, 0],
           "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
          {"id": "fade", "name": "Fade", "active": false, "components": []},
          {"id": "volume", "name": "Volume", "position": [0, 1, 4],
           "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 1]}, )" +
                               comp + R"(]},
          {"id": "body", "name": "Body", "tag": ")" +
                               c.bodyTag + R"(", "position": [0, 1, 0],
           "components": [{"type": "CharacterBody", "radius": 0.4, "height": 1.8}]}]})"));
        auto* body = Get<CharacterBody>(w, "body");
        for (int i = 0; i < 60; ++i) {
            body->Move(Vector3(0, 0, 0.1f));
            w.Step();
        }
        EXPECT_EQ(Active(w, "fade"), c.fadeOut);
        EXPECT_EQ(w.engine().app().quitRequested(), c.quit);
    }
}

TEST_F(SceneLoadingTest, MenuQuitButtonEndsTheApplication) {
    World w;
    ASSERT_TRUE(w.LoadScene("Menu"));
    w.Step();
    Get<Button>(w, "mn_btn_quit")->Click();
    EXPECT_TRUE(w.engine().app().quitRequested());
}

// A second engine opened on the same store file continues in the level saved by the first, at its checkpoint.
TEST_F(SceneLoadingTest, SecondRunOnTheSameStoreContinuesInTheSavedLevel) {
    const std::string path = TempPath("progress_continue.db");
    std::filesystem::remove(path);
    WorldOptions options;
    options.prefsPath = path;
    Vector3 saved;
    {
        World first(options);
        ASSERT_TRUE(first.LoadScene("ProgressTest"));
        first.Step();
        auto* body = Get<CharacterBody>(first, "pt_player");
        for (int i = 0; i < 120 && first.engine().prefs().GetFloat("KPZ", 1) > 0; ++i) {
            body->Move(Vector3(0, 0, -0.1f));
            first.Step();
        }
        saved =
            Vector3(first.engine().prefs().GetFloat("KPX", 99), first.engine().prefs().GetFloat("KPY", 99),
                    first.engine().prefs().GetFloat("KPZ", 99));
        ASSERT_LT(saved.z, -8.5f);
        first.Step();
    }
    World second(options);
    EXPECT_EQ(second.engine().prefs().GetString("Kestrin_Scenes"), "ProgressTest");
    ASSERT_TRUE(second.LoadScene("Menu"));
    second.Step();
    Get<Button>(second, "mn_btn_continue")->Click();
    ASSERT_TRUE(StepUntilScene(second, "ProgressTest"));
    second.Step();
    EXPECT_NEAR(Distance(second.Find("pt_player")->transform().position(), saved), 0, 1e-5f);
}

} // namespace
} // namespace kestrin::testing
