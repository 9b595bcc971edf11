// The Menu on a phone and on a desktop screen: laid out inside the screen without overlaps, and operated by
// finger and by gamepad through the same device state a window fills.
#include "platform/level.h"
#include "platform/prefs.h"
#include "platform/scenes.h"
#include "progress/pref_keys.h"
#include "ui/ui_fixture.h"

#include <cmath>
#include <nlohmann/json.hpp>

using namespace kestrin;
using namespace kestrin::testing;

namespace {

class MenuUi : public ::testing::TestWithParam<ScreenSize> {
  protected:
    UiScreen s{GetParam(), "Menu"};
};

bool Overlap(Vector4 a, Vector4 b) {
    return a.x < b.x + b.z && b.x < a.x + a.z && a.y < b.y + b.w && b.y < a.y + a.w;
}

bool Drawn(const GameObject& g) {
    return g.GetComponent<Selectable>() || g.GetComponent<Text>() || g.GetComponent<Image>();
}

float Luma(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

} // namespace

TEST_P(MenuUi, EveryControlIsOnScreenAndNoTwoOverlap) {
    GameObject* menu = s.w().Find("mn_menu");
    ASSERT_NE(menu, nullptr);
    std::vector<GameObject*> shown;
    std::vector<Transform*> stack{&menu->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        GameObject& g = t->gameObject();
        if (!g.activeInHierarchy()) continue;
        if (Drawn(g) && g.GetComponent<RectTransform>()) shown.push_back(&g);
        for (Transform* c : t->children())
            stack.push_back(c);
    }
    ASSERT_GT(shown.size(), 30u); // main page, settings page, social pages and the information gate
    float w = static_cast<float>(GetParam().width), h = static_cast<float>(GetParam().height);
    // The whole screen, then a safe area that a notch and rounded corners cut from it.
    for (Vector4 area : {Vector4(0, 0, w, h), Vector4(0.06f * w, 0.03f * h, 0.88f * w, 0.94f * h)}) {
        SCOPED_TRACE(::testing::Message()
                     << "inside " << area.x << "," << area.y << " " << area.z << "x" << area.w);
        s.engine().ui().safeArea = area;
        s.w().Step();
        auto inside = [&](Vector4 r) {
            return r.x >= area.x - 0.01f && r.y >= area.y - 0.01f && r.x + r.z <= area.x + area.z + 0.01f &&
                   r.y + r.w <= area.y + area.w + 0.01f;
        };
        for (GameObject* g : shown) {
            Vector4 r = s.RectOf(g->id());
            EXPECT_TRUE(inside(r) && r.z > 0 && r.w > 0)
                << g->id() << " at " << r.x << "," << r.y << " " << r.z << "x" << r.w;
        }
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t k = i + 1; k < shown.size(); ++k) {
                Transform &a = shown[i]->transform(), &b = shown[k]->transform();
                if (a.IsChildOf(b) || b.IsChildOf(a)) continue; // a label inside its button
                EXPECT_FALSE(Overlap(s.RectOf(shown[i]->id()), s.RectOf(shown[k]->id())))
                    << shown[i]->id() << " overlaps " << shown[k]->id();
            }
        // Nothing drawn spills out either (long labels, wrapped text).
        for (const UiQuad& q : s.engine().render().lastFrame().ui)
            EXPECT_TRUE(inside(Vector4(q.x, q.y, q.w, q.h))) << q.x << "," << q.y;
    }
    s.engine().ui().safeArea = Vector4(0);
    s.w().Step();
    // A phone's rows are still big enough for a finger: at least 7 mm (about 60 px at 400 ppi).
    if (GetParam().width == 2400) {
        EXPECT_GE(s.RectOf("mn_btn_new").w, 60.0f);
    }
    s.Shot("menu");
}

TEST_P(MenuUi, TapOnNewGameStartsTheLoadAndTheBarFills) {
    ASSERT_EQ(s.engine().ui().selected(), s.w().Find("mn_btn_new"));
    s.Fingers({UiScreen::Finger(1, s.Centre("mn_btn_new"), TouchPhase::Began)});
    // Held down, the button shows its pressed colour: reddish where the selected one was light.
    Vector2 c = s.Centre("mn_btn_new");
    Vector4 r = s.RectOf("mn_btn_new");
    Color held = s.Picture().At(static_cast<int>(r.x + 6), static_cast<int>(c.y));
    EXPECT_GT(held.r, held.g + 0.2f);
    EXPECT_FALSE(s.w().Find("mn_loading_screen")->activeInHierarchy()); // a press alone starts nothing
    s.w().ClearEvents();
    s.Fingers({UiScreen::Finger(1, c, TouchPhase::Ended)});
    EXPECT_TRUE(s.w().Find("mn_loading_screen")->activeInHierarchy());
    EXPECT_FALSE(s.w().Find("mn_menu")->activeInHierarchy());
    EXPECT_EQ(s.w().Count("scene_load"), 1u);
    s.Shot("loading"); // "Loading..." over the bar's empty track
    // The bar's quad grows with the load's progress and is never hidden behind the delay screen.
    Image* bar = s.w().Get<Image>("mn_loading_bar");
    Vector4 track = s.RectOf("mn_loading_bar");
    bool sawBar = false;
    for (int i = 0; i < 20 && s.engine().scenes().activeSceneName() == "Menu"; ++i) {
        const auto& quads = s.engine().render().lastFrame().ui;
        if (bar->fillAmount > 0 && s.w().Find("mn_loading_bar")->activeInHierarchy()) {
            bool found = false;
            for (const UiQuad& q : quads)
                if (std::abs(q.x - track.x) < 0.5f && std::abs(q.y - track.y) < 0.5f && q.color.r > 0.7f) {
                    found = true;
                    EXPECT_NEAR(q.w, track.z * bar->fillAmount, 0.5f);
                }
            EXPECT_TRUE(found) << "frame " << i;
            if (!sawBar) {
                RgbaImage pic = s.Picture();
                Color mid = pic.At(static_cast<int>(track.x + track.z * bar->fillAmount / 2),
                                   static_cast<int>(track.y + track.w / 2));
                EXPECT_GT(mid.r, 0.6f);
                s.Shot("loading_ready");
            }
            sawBar = true;
        }
        s.engine().scenes().WaitForBackgroundBuilds(); // as offscreen runs do, so the frames repeat
        s.w().Step();
    }
    EXPECT_TRUE(sawBar) << s.engine().scenes().activeSceneName() << " fill " << bar->fillAmount;
}

TEST_P(MenuUi, DraggingASliderStoresItsValue) {
    Vector4 r = s.RectOf("mn_set_music");
    float handle = r.w, travel = r.z - handle;
    Slider* slider = s.w().Get<Slider>("mn_set_music");
    Vector2 from(r.x + handle / 2 + slider->value * travel, r.y + r.w / 2);
    Vector2 to(r.x + handle / 2 + 0.8f * travel, from.y);
    s.Drag(from, to);
    EXPECT_NEAR(slider->value, 0.8f, 0.01f);
    EXPECT_NEAR(PlayerPrefs::GetFloat("Kestrin_Music", -1), slider->value, 1e-6f);
    // Past the end the value stops at the maximum.
    s.Drag(to, Vector2(r.x + r.z + 200, to.y));
    EXPECT_FLOAT_EQ(slider->value, 1.0f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("Kestrin_Music", -1), 1.0f);
}

TEST_P(MenuUi, DropdownOpensAndATappedEntryChangesTheSetting) {
    Dropdown* d = s.w().Get<Dropdown>("mn_set_graphics");
    s.Tap(s.Centre("mn_set_graphics"));
    ASSERT_EQ(s.engine().ui().openDropdown(), d);
    // The list draws its three entries below the box; the settings page is shot with it open.
    Vector4 r = s.RectOf("mn_set_graphics");
    s.Shot("settings");
    s.Tap(Vector2(r.x + r.z / 2, r.y + r.w * 3.5f)); // the third entry, "Low"
    EXPECT_EQ(s.engine().ui().openDropdown(), nullptr);
    EXPECT_EQ(d->value, 2);
    EXPECT_EQ(s.w().Get<Text>("mn_set_graphics_value")->text, "Low");
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::kGraphics, -1), 2);
    // A tap beside an open list closes it and changes nothing.
    s.Tap(s.Centre("mn_set_graphics"));
    ASSERT_EQ(s.engine().ui().openDropdown(), d);
    s.Tap(Vector2(5, 5));
    EXPECT_EQ(s.engine().ui().openDropdown(), nullptr);
    EXPECT_EQ(d->value, 2);
}

TEST_P(MenuUi, GamepadMovesTheSelectionAndAPresses) {
    UISystem& ui = s.engine().ui();
    ASSERT_EQ(ui.selected(), s.w().Find("mn_btn_new"));
    s.PadButton("dpadDown");
    EXPECT_EQ(ui.selected(), s.w().Find("mn_btn_continue"));
    s.PadButton("dpadDown");
    EXPECT_EQ(ui.selected(), s.w().Find("mn_btn_quit"));
    s.PadButton("dpadUp");
    s.PadButton("dpadUp");
    EXPECT_EQ(ui.selected(), s.w().Find("mn_btn_new"));
    // Right leads into the settings page.
    s.PadButton("dpadRight");
    GameObject* g = ui.selected();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->transform().IsChildOf(s.w().Find("mn_settings")->transform())) << g->id();
    s.PadButton("dpadLeft");
    EXPECT_EQ(ui.selected(), s.w().Find("mn_btn_new"));
    // The selected button shows light, the others dark.
    RgbaImage pic = s.Picture();
    auto lumaAt = [&](const std::string& id) {
        Vector4 r = s.RectOf(id);
        return Luma(pic.At(static_cast<int>(r.x + 4), static_cast<int>(r.y + 4)));
    };
    EXPECT_GT(lumaAt("mn_btn_new"), lumaAt("mn_btn_continue") + 0.4f);
    s.PadButton("A");
    EXPECT_TRUE(s.w().Find("mn_loading_screen")->activeInHierarchy());
}

TEST_P(MenuUi, InfoGateTakesTypedTextAndBackspace) {
    s.Tap(s.Centre("mn_info_gate"));
    ASSERT_EQ(s.engine().ui().focusedField(), s.w().Get<InputField>("mn_info_gate"));
    s.Type("ARCHIVE-77");
    s.Key("backspace");
    EXPECT_EQ(s.w().Get<InputField>("mn_info_gate")->text, "ARCHIVE-7");
    s.Key("return");
    EXPECT_EQ(s.engine().ui().focusedField(), nullptr);
    EXPECT_TRUE(s.w().Find("mn_info")->activeInHierarchy());
    EXPECT_FALSE(s.w().Find("mn_info_error")->activeInHierarchy());
}

TEST_P(MenuUi, TheDumpGivesEachControlsScreenRectAndATapAtItsCentreClicks) {
    auto dump = nlohmann::json::parse(DumpState(s.engine()));
    const nlohmann::json* rect = nullptr;
    for (auto& o : dump["objects"])
        if (o.value("id", "") == "mn_btn_new")
            for (auto& c : o["components"])
                if (c.value("type", "") == "Button") rect = &c["facility"]["screenRect"];
    ASSERT_TRUE(rect && rect->is_array() && rect->size() == 4u);
    Vector2 centre((*rect)[0].get<float>() + (*rect)[2].get<float>() / 2,
                   (*rect)[1].get<float>() + (*rect)[3].get<float>() / 2);
    EXPECT_EQ(centre, s.Centre("mn_btn_new"));
    s.Tap(centre);
    EXPECT_TRUE(s.w().Find("mn_loading_screen")->activeInHierarchy());
}

INSTANTIATE_TEST_SUITE_P(Screens, MenuUi, ::testing::ValuesIn(kScreens),
                         [](const auto& i) { return std::string(i.param.name); });
