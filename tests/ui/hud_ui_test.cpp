// The Facility's HUD and code panel operated by fingers and typing; a scrolled dropdown list; the glyphs of
// every language the settings offer.
#include "platform/ui_font.h"
#include "ui/ui_fixture.h"

#include <fstream>
#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// GoogleTest makes a new fixture for each test, so every test gets a Facility of its own and need
// not undo its taps or close the panels it opened.
class HudUi : public ::testing::TestWithParam<ScreenSize> {
  protected:
    UiScreen s{GetParam(), "Facility"};
};

// A fresh Facility for each case.
class CodeFieldFocus : public ::testing::TestWithParam<ScreenSize> {};

} // namespace

// Everything the HUD can show at once (the look field lies under the buttons on purpose and is left out).
TEST_P(HudUi, TheHudsControlsAreOnScreenAndNoTwoOverlap) {
    // Switched on by hand, so that the check needs no play leading up to these notices.
    for (const char* id : {"pr_save_notice", "pr_targetting_hint", "sc_hud"})
        s.w().Find(id)->SetActive(true);
    s.w().Step();
    const char* ids[] = {
        "pr_save_notice", "pr_hud_objective", "pr_targetting_hint", "sc_icon_1",       "sc_icon_2",
        "sc_icon_3",      "pl_joystick",      "pl_run_button",      "pl_pause_button", "pl_hud"};
    float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    for (const char* id : ids) {
        // x and y are the rect's corner, z and w its width and height in pixels. On a screen 480
        // wide, a control at x 400 with width 100 fails, as 500 > 480. The size is checked as well
        // because a control collapsed to nothing could still lie within the screen.
        Vector4 r = s.RectOf(id);
        EXPECT_TRUE(s.w().Find(id)->activeInHierarchy()) << id;
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.z <= w && r.y + r.w <= h && r.z > 0 && r.w > 0) << id;
    }
    // Starting k after i compares each pair once: 45 pairs for the ten controls.
    for (std::size_t i = 0; i < std::size(ids); ++i)
        for (std::size_t k = i + 1; k < std::size(ids); ++k) {
            Vector4 a = s.RectOf(ids[i]), b = s.RectOf(ids[k]);
            // The comparisons are strict, so controls that only touch pass: with one ending at x
            // 100 and the next starting there, 100 < 100 is false.
            EXPECT_FALSE(a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w)
                << ids[i] << " overlaps " << ids[k];
        }
}

TEST_P(HudUi, TwoFingersDriveTheJoystickAndTheLookFieldWhileAThirdPauses) {
    Joystick* joy = s.w().Get<Joystick>("pl_joystick");
    TouchField* look = s.w().Get<TouchField>("pl_look_field");
    Vector4 j = s.RectOf("pl_joystick");
    Vector2 jc = s.Centre("pl_joystick"), lc = s.Centre("pl_look_field");
    float radius = j.z / 2;
    s.Fingers({UiScreen::Finger(1, jc, TouchPhase::Began), UiScreen::Finger(2, lc, TouchPhase::Began)});
    // Stick pushed up and right by half its radius, look finger moving 30 px right and 10 px up.
    Vector2 stick = jc + Vector2(0.5f * radius * 0.6f, -0.5f * radius * 0.8f);
    s.Fingers({UiScreen::Finger(1, stick, TouchPhase::Moved),
               UiScreen::Finger(2, lc + Vector2(30, -10), TouchPhase::Moved)});
    // The finger is 0.5 * 0.6 = 0.3 of the radius to the right and 0.5 * 0.8 = 0.4 above the
    // centre. Screen y grows downwards while the stick's y grows upwards, hence the minus in the
    // finger's offset and the plus here.
    EXPECT_NEAR(joy->Direction.x, 0.3f, 1e-3f);
    EXPECT_NEAR(joy->Direction.y, 0.4f, 1e-3f);
    // The look field reports the finger's movement with y turned upwards as well: -10 px on the
    // screen reads as 10.
    EXPECT_NEAR(look->TouchDist.x, 30, 1e-3f);
    EXPECT_NEAR(look->TouchDist.y, 10, 1e-3f);
    EXPECT_TRUE(look->Pressed);
    s.Shot("hud");
    // The knob follows the finger: a light disc centred on it.
    Color knob = s.Picture().At(static_cast<int>(stick.x), static_cast<int>(stick.y));
    EXPECT_GT(knob.r, 0.35f);
    // Far past the rim the stick stays at full length; a still look finger turns nothing.
    s.Fingers({UiScreen::Finger(1, jc + Vector2(0, 4 * radius), TouchPhase::Moved),
               UiScreen::Finger(2, lc + Vector2(30, -10), TouchPhase::Stationary)});
    // Four radii below the centre would be -4; the direction is cut to length 1 and keeps its
    // sign.
    EXPECT_NEAR(joy->Direction.y, -1, 1e-3f);
    // The finger still rests 30 px from where it landed, so a zero here shows that the distance is
    // taken from frame to frame and not from the start of the touch.
    EXPECT_EQ(look->TouchDist, Vector2(0));
    // A third finger taps the pause button while both others stay down.
    Vector2 pause = s.Centre("pl_pause_button");
    // Each call lists every finger that is down, the resting ones as Stationary. The tap needs two
    // calls, one for Began and one for Ended.
    s.Fingers({UiScreen::Finger(1, jc, TouchPhase::Stationary),
               UiScreen::Finger(2, lc, TouchPhase::Stationary),
               UiScreen::Finger(3, pause, TouchPhase::Began)});
    s.Fingers({UiScreen::Finger(1, jc, TouchPhase::Stationary),
               UiScreen::Finger(2, lc, TouchPhase::Stationary),
               UiScreen::Finger(3, pause, TouchPhase::Ended)});
    EXPECT_TRUE(s.w().Find("pl_pause_panel")->activeInHierarchy());
    s.Shot("pause");
    // Lifting both fingers lets the stick and the field go.
    s.Fingers({UiScreen::Finger(1, jc, TouchPhase::Ended), UiScreen::Finger(2, lc, TouchPhase::Ended)});
    EXPECT_EQ(joy->Direction, Vector2(0));
    EXPECT_FALSE(look->Pressed);
}

TEST_P(HudUi, CodePanelFieldTakesTypedTextAndAcceptsTheCode) {
    s.w().Find("sc_code_ui")->SetActive(true);
    s.w().Step();
    s.Tap(s.Centre("sc_code_field"));
    InputField* field = s.w().Get<InputField>("sc_code_field");
    ASSERT_EQ(s.engine().ui().focusedField(), field);
    // The text goes 12, 125, 12, 1234: typing appends to what is there, and backspace takes off
    // the last character only.
    s.Type("12");
    s.Type("5");
    s.Key("backspace");
    s.Type("34");
    EXPECT_EQ(field->text, "1234");
    s.Shot("code_panel");
    // The right code in the field is not enough by itself; it is checked when editing ends, here
    // with Enter.
    EXPECT_FALSE(s.w().Find("sc_code_ok")->activeInHierarchy());
    s.Key("return");
    EXPECT_TRUE(s.w().Find("sc_code_ok")->activeInHierarchy());
    EXPECT_FALSE(s.w().Find("sc_code_error")->activeInHierarchy());
}

// Leaving the field checks the code as Enter does; cancelling leaves it unchecked.
TEST_P(CodeFieldFocus, LeavingTheFieldChecksTheCode) {
    enum class Leave { TapOnBackdrop, TapOnNothing, PadDown, KeyUp, Escape };
    const struct {
        const char* name;
        std::string code;
        Leave how;
        // Whether sc_code_ok and sc_code_error are to be showing afterwards. Both false means that
        // no check ran, which is why the escape case types the right code: a check would have
        // shown sc_code_ok.
        bool ok, error;
    } cases[] = {
        {"tap on the backdrop, right code", "1234", Leave::TapOnBackdrop, true, false},
        {"tap where nothing is, wrong code", "1243", Leave::TapOnNothing, false, true},
        {"gamepad down, right code", "1234", Leave::PadDown, true, false},
        {"arrow up, wrong code", "12", Leave::KeyUp, false, true},
        {"escape checks nothing", "1234", Leave::Escape, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case, since the typed text and the shown result would otherwise
        // carry over into the next one.
        UiScreen s(GetParam(), "Facility");
        s.w().Find("sc_code_ui")->SetActive(true);
        s.w().Step();
        InputField* field = s.w().Get<InputField>("sc_code_field");
        s.Tap(s.Centre("sc_code_field"));
        ASSERT_EQ(s.engine().ui().focusedField(), field);
        s.Type(c.code);
        Vector4 panel = s.RectOf("sc_code_backdrop");
        switch (c.how) {
        case Leave::TapOnBackdrop:
            s.Tap(Vector2(panel.x + 8, panel.y + 8));
            break;
        case Leave::TapOnNothing:
            // Two pixels from the left edge at half height, (2, 135) on a screen 270 high. The
            // case counts on no control lying there on any of kScreens, so a layout change can
            // alter what it tests.
            s.Tap(Vector2(2, static_cast<float>(GetParam().height) / 2));
            break;
        case Leave::PadDown:
            s.PadButton("dpadDown");
            break;
        case Leave::KeyUp:
            s.Key("up");
            break;
        case Leave::Escape:
            s.Key("escape");
            break;
        }
        // Focus is lost in all five cases, escape included, so only the two result objects tell a
        // checked code from a cancelled one.
        EXPECT_EQ(s.engine().ui().focusedField(), nullptr);
        EXPECT_EQ(field->text, c.code); // the field keeps its text either way
        EXPECT_EQ(s.w().Find("sc_code_ok")->activeInHierarchy(), c.ok);
        EXPECT_EQ(s.w().Find("sc_code_error")->activeInHierarchy(), c.error);
    }
}

// The screen's name becomes part of the test's name, so names in kScreens must differ and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screens, HudUi, ::testing::ValuesIn(kScreens),
                         [](const auto& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Screens, CodeFieldFocus, ::testing::ValuesIn(kScreens),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(DropdownList, ALongListScrollsByDragAndATapAfterwardsPicksTheShownEntry) {
    UiScreen s(kDesktop, "");
    std::string options;
    for (int i = 0; i < 12; ++i)
        options += std::string(i ? ", " : "") + "\"Entry " + std::to_string(i) + "\"";
    // The box covers y 400 to 440 and its list starts right below, with rows of 40 px. A tap at y
    // therefore hits entry (y - 440 + scroll) / 40, rounded down.
    s.w().Load(LevelText({R"({"id": "c", "components": [{"type": "Canvas"}]})",
                          R"({"id": "d", "parent": "c", "components": [
                               {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
                                "anchoredPosition": [100, 400], "sizeDelta": [300, 40]},
                               {"type": "Dropdown", "options": [)" +
                              options + R"(]}]})"}));
    s.w().Step();
    Dropdown* d = s.w().Get<Dropdown>("d");
    s.Tap(s.Centre("d"));
    ASSERT_EQ(s.engine().ui().openDropdown(), d);
    // 280 px below the box hold 7 of the 12 entries; a drag of 100 px up shows entries 2.5 further on.
    s.Drag(Vector2(250, 600), Vector2(250, 500));
    ASSERT_EQ(s.engine().ui().openDropdown(), d) << "a drag on the list is not a tap";
    // Taken as a tap, the release at y 500 would have picked entry (60 + 100) / 40 = 4.
    EXPECT_EQ(d->value, 0);
    s.Tap(Vector2(250, 445)); // the top row now shows the lower half of entry 2 (scrolled by 100 px)
    // 445 lies 5 px into the list, and (5 + 100) / 40 is 2.6, so entry 2.
    EXPECT_EQ(d->value, 2);
    // Scrolling stops at the last entry.
    s.Tap(s.Centre("d"));
    // Twelve rows take 480 px and 280 show, so scrolling ends at 200 however far the finger goes.
    // The tap at 715 then hits (275 + 200) / 40 = 11.9, entry 11; an unlimited scroll of 600 would
    // leave no entry there.
    s.Drag(Vector2(250, 700), Vector2(250, 100));
    s.Tap(Vector2(250, 715));
    EXPECT_EQ(d->value, 11);
}

TEST(UiText, EveryLanguageOfTheSettingsHasItsGlyphs) {
    // Every translated label of the Menu and the Facility, and the language names themselves.
    std::vector<std::string> texts;
    for (const char* f : {"scenes/Menu.json", "scenes/facility/progress.json"}) {
        std::ifstream in(ContentDir() + "/" + f);
        auto j = nlohmann::json::parse(in);
        for (auto& o : j["objects"])
            for (auto& c : o.value("components", nlohmann::json::array())) {
                if (c.value("type", "") == "GetIdioma")
                    for (const char* k : {"Ing", "Esp", "Chin", "Rus", "Jap"})
                        texts.push_back(c.value(k, ""));
                if (c.value("type", "") == "Dropdown" && o.value("id", "") == "mn_set_language")
                    for (auto& opt : c["options"])
                        texts.push_back(opt.get<std::string>());
            }
    }
    ASSERT_GT(texts.size(), 20u);
    // The marks the interface draws itself: a dropdown's open and closed arrows.
    texts.push_back("\u25B2\u25BC");
    UiFontAtlas atlas;
    atlas.SetFonts(UISystem::DefaultFontPaths(), ContentDir());
    for (auto& t : texts)
        for (std::size_t i = 0; i < t.size();) {
            std::uint32_t cp = NextCodepoint(t, i);
            if (cp == ' ') continue;
            EXPECT_TRUE(atlas.Covers(cp)) << "U+" << std::hex << cp << " of \"" << t << "\"";
            EXPECT_GT(atlas.Get(cp, 24).width, 0) << t;
        }
    EXPECT_TRUE(atlas.TakeWarnings().empty());
}

TEST(UiText, AMissingFontIsReportedOnceAndTextDrawsNothing) {
    UiScreen s(kDesktop, "");
    // Replaced before the level is loaded, so its text meets only the missing font.
    s.engine().ui().fontPaths = {"/nonexistent/font.ttf"};
    s.w().Load(LevelText(
        {R"({"id": "c", "components": [{"type": "Canvas"}, {"type": "RectTransform"}, {"type": "Text", "text": "Hello"}]})"}));
    // Three frames with the same text: a warning given on every frame would count 3 below instead
    // of 1.
    s.w().Step(3);
    EXPECT_EQ(s.w().Warned("/nonexistent/font.ttf"), 1u);
    EXPECT_TRUE(s.engine().render().lastFrame().ui.empty());
}

TEST(UiText, TheFrameCounterShowsWhatItWritesInTheSameFrame) {
    UiScreen s(kDesktop, "");
    s.w().Load(LevelText({R"({"id": "fc", "components": [{"type": "FPS_SS"},
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [24, 20], "sizeDelta": [600, 96]},
        {"type": "Text", "fontSize": 20, "alignment": "Left"}]})"}));
    Text* label = s.w().Get<Text>("fc");
    // Stops at the first frame that has text, within 90 frames or 1.5 s. The last rendered frame
    // is then the one in which the text was written, so a label drawn one frame late would show no
    // quads below.
    for (int i = 0; i < 90 && label->text.empty(); ++i)
        s.w().Step();
    ASSERT_FALSE(label->text.empty());
    // One glyph quad per visible character, every one inside the counter's rect.
    std::size_t visible = 0;
    // Spaces and line breaks get no quad: "ab c" counts as 3.
    for (std::size_t i = 0; i < label->text.size();) {
        std::uint32_t cp = NextCodepoint(label->text, i);
        if (cp != ' ' && cp != '\n') ++visible;
    }
    const auto& quads = s.engine().render().lastFrame().ui;
    EXPECT_EQ(quads.size(), visible) << label->text;
    Vector4 r = s.RectOf("fc");
    // The whole quad has to fit, not just its corner, so text too wide or too tall for the rect
    // fails.
    for (const UiQuad& q : quads)
        EXPECT_TRUE(q.x >= r.x && q.y >= r.y && q.x + q.w <= r.x + r.z && q.y + q.h <= r.y + r.w)
            << q.x << "," << q.y;
}
