/*
 * Checks the components that switch panels on a button press and the one that stops game time
 * while a panel is visible. The Panels fixture loads one level where both back buttons and the
 * pause manager share the same panel; its tests send keys, step the world, then read active flags,
 * time scale and pause events. The tests on PlayerWorld load levels of their own with empty or
 * self-referring fields and look at the warnings as well.
 */
#include "player_rig.h"

namespace kestrin::testing {
namespace {

class Panels : public PlayerWorld {
  protected:
    void SetUp() override {
        Load(LevelText({R"({"id": "menu", "name": "Menu"},
            {"id": "panel", "name": "Panel", "active": false},
            {"id": "both", "name": "Both"},
            {"id": "back", "name": "Back", "components": [
              {"type": "BackButton", "Active": {"object": "panel"}, "Desactive": {"object": "menu"}}]},
            {"id": "alt", "name": "Alt", "components": [{"type": "BackButtonAlternate", "Config": "OnlyBack",
              "Active": [{"object": "panel"}, {"object": "both"}],
              "Desactive": [{"object": "menu"}, {"object": "both"}]}]},
            {"id": "pause", "name": "Pause", "components": [{"type": "PauseManager", "PauseItem": {"object": "panel"}}]})"}));
    }
    bool Shown(const char* id) { return w.Find(id)->activeSelf(); }
    void Press(const std::string& key) {
        // The key is down for one frame and up for the next, so that a second call with the same
        // key counts as a new press.
        in().keys = {key};
        w.Step();
        in().keys = {};
        w.Step();
    }
};

// Showing never toggles: pressed again, the button shows the panel again and hides the menu again.
TEST_F(Panels, BackButtonShowsThenHidesAndNeverToggles) {
    Press("escape"); // "Cancel"
    EXPECT_TRUE(Shown("panel"));
    EXPECT_FALSE(Shown("menu"));
    w.Find("menu")->SetActive(true);
    // The first press also showed the pause panel, so this one is handled while game time is held.
    Press("escape");
    EXPECT_TRUE(Shown("panel"));
    EXPECT_FALSE(Shown("menu"));
}

TEST_F(Panels, AlternateListensToItsConfiguredButtonAndHidesWhatIsOnBothLists) {
    auto* alt = Get<BackButtonAlternate>("alt");
    EXPECT_EQ(alt->Result, "Back");
    Press("p"); // a pause button, not "Back"
    EXPECT_TRUE(Shown("both"));
    Press("backspace");
    EXPECT_TRUE(Shown("panel"));
    EXPECT_FALSE(Shown("menu"));
    EXPECT_FALSE(Shown("both"));
    // The operation is also there for menu controls.
    w.Find("panel")->SetActive(false);
    alt->Apply();
    EXPECT_TRUE(Shown("panel"));
}

TEST_F(Panels, VisiblePausePanelHoldsGameTime) {
    w.Step(5);
    w.Find("panel")->SetActive(true);
    w.Step();
    // The panel is visible, so the scale must be exactly zero; the 30 frames that follow may not
    // move the clock at all.
    EXPECT_EQ(w.engine().timeScale(), 0.0f);
    double t = w.engine().time();
    w.Step(30);
    EXPECT_EQ(w.engine().time(), t);
    w.Find("panel")->SetActive(false);
    w.Step();
    EXPECT_EQ(w.engine().timeScale(), 1.0f); // back in the next frame
    w.Step();
    EXPECT_GT(w.engine().time(), t);
    std::vector<std::string> pauses;
    for (auto& e : w.events())
        if (e.kind == "pause") pauses.push_back(e.Get("state"));
    // Only changes are reported: the 30 paused frames add no further "on".
    EXPECT_EQ(pauses, (std::vector<std::string>{"on", "off"}));
    // Set every frame: no other time scale survives while the manager runs.
    w.engine().SetTimeScale(0.25f);
    w.Step();
    EXPECT_EQ(w.engine().timeScale(), 1.0f);
    w.Find("panel")->SetActive(true);
    w.Step();
    EXPECT_EQ(w.engine().timeScale(), 0.0f);
    w.engine().SetTimeScale(1);
    w.Step(2);
    EXPECT_EQ(w.engine().timeScale(), 0.0f);
}

TEST_F(PlayerWorld, PanelSwitchesSkipEmptyEntriesAndWarn) {
    Load(LevelText({R"({"id": "menu", "name": "Menu"},
        {"id": "alt", "name": "Alt", "components": [{"type": "BackButtonAlternate", "Config": "Windows",
          "ButtonWindows": "NoSuchButton", "Active": [null], "Desactive": [null, {"object": "menu"}]}]},
        {"id": "back", "name": "Back", "components": [{"type": "BackButton", "Desactive": {"object": "menu"}}]},
        {"id": "pause", "name": "Pause", "components": [{"type": "PauseManager"}]})"}));
    EXPECT_TRUE(Warned("BackButtonAlternate.Active/0"));
    EXPECT_TRUE(Warned("BackButtonAlternate.Desactive/0"));
    EXPECT_TRUE(Warned("BackButton.Active"));
    EXPECT_TRUE(Warned("PauseManager.PauseItem"));
    EXPECT_TRUE(Warned("\"NoSuchButton\", which the input settings do not bind"));
    // The configured button is not bound, so the switch is called directly; the null entries are
    // passed over and the menu after them is still hidden.
    Get<BackButtonAlternate>("alt")->Apply();
    EXPECT_FALSE(w.Find("menu")->activeSelf());
    w.Find("menu")->SetActive(true);
    // Neither 0 nor 1, the values a manager with a panel would set, so any write by it would show.
    w.engine().SetTimeScale(0.5f);
    in().keys = {"escape"};
    w.Step();
    EXPECT_FALSE(w.Find("menu")->activeSelf());
    EXPECT_EQ(w.engine().timeScale(), 0.5f); // no panel: the pause manager leaves the time scale alone
}

TEST_F(PlayerWorld, PauseManagerOnItsOwnPanelIsReported) {
    // The manager sits on the panel it watches: hiding the panel also deactivates the object whose
    // manager should let time run again.
    Load(LevelText({R"({"id": "panel", "name": "Panel", "components": [
        {"type": "PauseManager", "PauseItem": {"object": "panel"}}]})"}));
    EXPECT_TRUE(Warned("the game stays paused"));
}

} // namespace
} // namespace kestrin::testing
