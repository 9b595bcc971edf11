/*
 * Works the menu's widgets through their own calls or the UI system, then reads back what a player
 * would notice: panels shown, label colours, the selected object, sounds played and pages opened.
 * Selection passes through the UI system, and the widgets answer it by recolouring their text and
 * playing a clip on the source tagged UIFX. Results are mostly checked without stepping a frame,
 * since the widgets react within the call. Sound and page counts are totals for the life of a
 * world, so each check in a sequence builds on the one before.
 */
#include "progress_fixture.h"

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/ui.h"
#include "progress/menu_widgets.h"

namespace kestrin::testing {
namespace {

class MenuWidgetsTest : public ProgressTest {
  protected:
    // Takes the bare clip name, so "select" stands for ui/select.wav. The count is never reset
    // within a test.
    static std::size_t OneShots(World& w, const std::string& clip) {
        return w.sounds().CountEvents(AudioEvent::Kind::OneShot, clip);
    }
};

TEST_F(MenuWidgetsTest, InfoManagerComparesTheTypedTextExactly) {
    struct Case {
        const char* typed;
        const char* password;
        bool info;
    };
    // The text is neither trimmed nor folded to one case: "Code" and "code " both fail against
    // "code". An empty text matches an empty password.
    const Case cases[] = {{"", "", true},          {"", "code", false},      {"code", "", false},
                          {"Code", "code", false}, {"code ", "code", false}, {"code", "code", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "typed \"" << c.typed << "\" password \"" << c.password << "\"");
        World w;
        // Info starts shown and error hidden, the reverse of a failed attempt, so a wrong text has
        // to switch both objects.
        GameObject* info = w.Create("info");
        GameObject* error = w.Create("error", Vector3(0), nullptr, false);
        GameObject* field = w.Create("field");
        auto* input = w.Add<InputField>(field);
        auto* m = w.Add<InfoManager>(field);
        m->Field = Ref<InputField>(input);
        m->Info = Ref<GameObject>(info);
        m->Error = Ref<GameObject>(error);
        m->Password = c.password;
        input->text = c.typed;
        m->ShowInfo();
        EXPECT_EQ(info->activeSelf(), c.info);
        EXPECT_EQ(error->activeSelf(), !c.info);
    }
}

TEST_F(MenuWidgetsTest, MenuInfoPanelOpensBehindItsText) {
    World w;
    ASSERT_TRUE(w.LoadScene("Menu"));
    w.Step();
    GameObject* gate = w.Find("mn_info_gate");
    // The wrong text goes first, so that the right one afterwards must also take down the error
    // message it left.
    w.engine().ui().ScriptedAction(*gate, "submit", "archive-7", 0, Vector2(0));
    EXPECT_FALSE(Active(w, "mn_info"));
    EXPECT_TRUE(Active(w, "mn_info_error"));
    // The password is read from the loaded component, so the test still holds when the scene's
    // content changes.
    w.engine().ui().ScriptedAction(*gate, "submit", Get<InfoManager>(w, "mn_info_gate")->Password, 0,
                                   Vector2(0));
    EXPECT_TRUE(Active(w, "mn_info"));
    EXPECT_FALSE(Active(w, "mn_info_error"));
}

// Two panels whose first button starts selected; the second panel starts hidden.
const char* kPanels = R"({"objects": [
  {"id": "uifx", "name": "UIFX", "tag": "UIFX", "components": [{"type": "AudioSource", "playOnAwake": false}]},
  {"id": "panel_a", "name": "PanelA", "components": []},
  {"id": "btn_a", "name": "ButtonA", "parent": "panel_a", "components": [
    {"type": "Button"}, {"type": "SelectedButtonsDynamic", "StartInSelected": true, "SelectAndPass": "ui/select.wav"}]},
  {"id": "btn_a_label", "name": "LabelA", "parent": "btn_a", "components": [{"type": "Text", "text": "A"}]},
  {"id": "btn_a2", "name": "ButtonA2", "parent": "panel_a", "components": [
    {"type": "Button"}, {"type": "SelectedButtonsDynamic", "SelectAndPass": "ui/select.wav"}]},
  {"id": "btn_a2_label", "name": "LabelA2", "parent": "btn_a2", "components": [{"type": "Text", "text": "A2"}]},
  {"id": "panel_b", "name": "PanelB", "active": false, "components": []},
  {"id": "btn_b", "name": "ButtonB", "parent": "panel_b", "components": [
    {"type": "Button"}, {"type": "SelectedButtonsDynamic", "StartInSelected": true, "SelectAndPass": "ui/select.wav"}]},
  {"id": "btn_b_label", "name": "LabelB", "parent": "btn_b", "components": [{"type": "Text", "text": "B"}]}
]})";

TEST_F(MenuWidgetsTest, StartSelectedButtonIsSelectedAgainOnEveryEnabling) {
    World w;
    ASSERT_TRUE(w.LoadText(kPanels));
    UISystem& ui = w.engine().ui();
    GameObject* a = w.Find("btn_a");
    GameObject* b = w.Find("btn_b");
    const Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
    // No frame has run yet: loading alone selects the start button, colours its label and plays
    // the sound.
    EXPECT_EQ(ui.selected(), a);
    EXPECT_EQ(OneShots(w, "select"), 1u);
    EXPECT_EQ(Get<Text>(w, "btn_a_label")->color, black);
    EXPECT_EQ(Get<Text>(w, "btn_a2_label")->color, white); // never selected

    // Moving the selection recolours both labels and sounds once.
    ui.Select(w.Find("btn_a2"));
    EXPECT_EQ(Get<Text>(w, "btn_a_label")->color, white);
    EXPECT_EQ(Get<Text>(w, "btn_a2_label")->color, black);
    // One sound for the whole change: the button losing the selection is silent and only the one
    // gaining it is heard.
    EXPECT_EQ(OneShots(w, "select"), 2u);

    // Panel B opens for the first time: its button takes the selection.
    w.Find("panel_a")->SetActive(false);
    w.Find("panel_b")->SetActive(true);
    EXPECT_EQ(ui.selected(), b);
    // The first opening both starts and enables the button, yet the total rises only from 2 to 3,
    // so the two together sound once.
    EXPECT_EQ(OneShots(w, "select"), 3u);

    // Back to A: its start button is selected again, not the one selected when it closed.
    w.Find("panel_b")->SetActive(false);
    w.Find("panel_a")->SetActive(true);
    // The last button selected in this panel was btn_a2, so getting btn_a back shows that the
    // start button wins over the remembered one.
    EXPECT_EQ(ui.selected(), a);
    EXPECT_EQ(OneShots(w, "select"), 4u);
    EXPECT_EQ(Get<Text>(w, "btn_a_label")->color, black);

    // Closed and opened again with the selection still on its button: selected (and heard) once more.
    for (int i = 0; i < 3; ++i) {
        // Nothing else takes the selection while the panel is closed, so it is still on btn_a when
        // the panel opens. Enabling must select it anew even so; treating it as already selected
        // would leave the sound out.
        w.Find("panel_a")->SetActive(false);
        w.Step();
        w.Find("panel_a")->SetActive(true);
        EXPECT_EQ(ui.selected(), a);
        EXPECT_EQ(Get<Text>(w, "btn_a_label")->color, black);
    }
    // Three rounds on top of the 4 sounds so far, one for each opening.
    EXPECT_EQ(OneShots(w, "select"), 7u);
}

// A widget placed switched off is still created (and selects its button then), but only sounds once it is
// switched on; that first switching-on is an enabling like any later one and selects the button again.
TEST_F(MenuWidgetsTest, StartSelectedButtonPlacedSwitchedOffSelectsOnItsFirstEnabling) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "uifx", "name": "UIFX", "tag": "UIFX", "components": [{"type": "AudioSource", "playOnAwake": false}]},
      {"id": "btn", "name": "Btn", "components": [
        {"type": "Button"}, {"type": "SelectedButtonsDynamic", "enabled": false, "StartInSelected": true,
                             "SelectAndPass": "ui/select.wav"}]},
      {"id": "label", "name": "Label", "parent": "btn", "components": [{"type": "Text", "text": "B"}]},
      {"id": "other", "name": "Other", "components": [{"type": "Button"}]}]})"));
    UISystem& ui = w.engine().ui();
    // Only the component is switched off, its object is active; the selection is made at load all
    // the same.
    EXPECT_EQ(ui.selected(), w.Find("btn"));
    EXPECT_EQ(OneShots(w, "select"), 0u);
    // Moves the selection away, so that the enabling below has something to win back.
    ui.Select(w.Find("other"));
    w.Step();
    Get<SelectedButtonsDynamic>(w, "btn")->SetEnabled(true);
    EXPECT_EQ(ui.selected(), w.Find("btn"));
    EXPECT_EQ(Get<Text>(w, "label")->color, Color(0, 0, 0, 1));
    EXPECT_EQ(OneShots(w, "select"), 1u);
    // And so on every later enabling.
    Get<SelectedButtonsDynamic>(w, "btn")->SetEnabled(false);
    // The selection leaves while the widget is disabled, and enabling it must still bring the
    // selection back and sound once more, taking the total from 1 to 2.
    ui.Select(w.Find("other"));
    Get<SelectedButtonsDynamic>(w, "btn")->SetEnabled(true);
    EXPECT_EQ(ui.selected(), w.Find("btn"));
    EXPECT_EQ(OneShots(w, "select"), 2u);
}

TEST_F(MenuWidgetsTest, DropdownCaptionColoursAndSelectionSound) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "uifx", "name": "UIFX", "tag": "UIFX", "components": [{"type": "AudioSource", "playOnAwake": false}]},
      {"id": "drop", "name": "Drop", "components": [
        {"type": "Dropdown", "options": ["x", "y"], "captionText": {"object": "caption", "component": "Text"}},
        {"type": "DropdownDynamic", "Selecting": [1, 0, 0, 1], "SelectAndPass": "ui/select.wav"},
        {"type": "GenericButtonSound", "SelectAndPass": "ui/click.wav"}]},
      {"id": "caption", "name": "Caption", "parent": "drop", "components": [{"type": "Text"}]}]})"));
    auto* dd = Get<DropdownDynamic>(w, "drop");
    // The scene text sets none of these three fields. The component finds them itself: the
    // dropdown on its own object, that dropdown's caption text, and the audio source on the object
    // tagged UIFX.
    EXPECT_EQ(dd->Drop.get(), Get<Dropdown>(w, "drop"));
    EXPECT_EQ(dd->DropTextActive.get(), Get<Text>(w, "caption"));
    EXPECT_EQ(dd->SourceUI.get(), Get<AudioSource>(w, "uifx"));
    w.engine().ui().Select(w.Find("drop"));
    // Selecting is given as red in the scene text, while the colour for the unselected state is
    // left at its default, white.
    EXPECT_EQ(Get<Text>(w, "caption")->color, Color(1, 0, 0, 1));
    EXPECT_EQ(OneShots(w, "select"), 1u);
    w.engine().ui().Select(nullptr);
    EXPECT_EQ(Get<Text>(w, "caption")->color, Color(1, 1, 1, 1));
    // Losing the selection restores the colour but plays nothing, so the total stays at 1.
    EXPECT_EQ(OneShots(w, "select"), 1u);
    // The click sound comes from a separate component and plays when called, whatever is selected.
    // It is counted under its own clip name.
    Get<GenericButtonSound>(w, "drop")->SetSound();
    EXPECT_EQ(OneShots(w, "click"), 1u);
}

TEST_F(MenuWidgetsTest, WidgetsWithoutAnInterfaceSourceStaySilent) {
    World w;
    ASSERT_TRUE(w.LoadText(R"({"objects": [
      {"id": "btn", "name": "Btn", "components": [
        {"type": "Button"}, {"type": "SelectedButtonsDynamic", "StartInSelected": true, "SelectAndPass": "ui/select.wav"},
        {"type": "GenericButtonSound", "SelectAndPass": "ui/click.wav"}]}]})"));
    Get<GenericButtonSound>(w, "btn")->SetSound();
    // No object carries the UIFX tag here, so there is no source to play on. Selecting must work
    // regardless, and a missing source must not stop the widget.
    EXPECT_EQ(w.engine().ui().selected(), w.Find("btn"));
    // Counts sound events of every kind, not just one-shots.
    EXPECT_EQ(w.sounds().events().size(), 0u);
}

TEST_F(MenuWidgetsTest, SocialDropdownOpensTheChosenPageOnly) {
    World w;
    ASSERT_TRUE(w.LoadScene("Menu"));
    w.Step();
    auto* social = Get<DropSocialMedia>(w, "mn_social");
    auto* drop = Get<Dropdown>(w, "mn_social");
    // In the order of the dropdown's entries: index 0 opens the social page, 1 the video channel,
    // 2 the photo profile. They are read from the component, so the test follows the scene's
    // content.
    const std::string expected[] = {social->SocialPage, social->VideoChannel, social->PhotoProfile};
    for (int i = 0; i < 3; ++i) {
        drop->SetValue(i);
        Get<Button>(w, "mn_social_open")->Click();
        // Asserted rather than expected, because back() on an empty list would be undefined. The
        // exact size also shows that one click opens one page.
        ASSERT_EQ(w.engine().app().openedUrls().size(), static_cast<std::size_t>(i + 1));
        EXPECT_EQ(w.engine().app().openedUrls().back(), expected[i]);
        EXPECT_EQ(expected[i].rfind("https://kestrin.example/", 0), 0u) << expected[i];
    }
    // Assigned to the field directly, past SetValue, to bring about an index that choosing an
    // entry cannot give.
    drop->value = 3; // an index the dropdown's three entries cannot reach
    social->Show();
    // Still the three pages from the loop: an index without an address opens nothing.
    EXPECT_EQ(w.engine().app().openedUrls().size(), 3u);
}

TEST_F(MenuWidgetsTest, SocialAddressesOtherThanWebPagesAreNotOpened) {
    // Each fails in its own way: another scheme, a script, a space inside an otherwise proper
    // address, an address that only appears after other text, and nothing at all. Checking merely
    // that https occurs somewhere would let the fourth through.
    const char* refused[] = {"file:///etc/passwd", "javascript:alert(1)", "https://kestrin.example/a b",
                             "xdg-open https://x", ""};
    for (const char* url : refused) {
        SCOPED_TRACE(url);
        World w;
        GameObject* g = w.Create("social");
        auto* drop = w.Add<Dropdown>(g);
        // A single entry is enough: the dropdown's value is left at its start, which picks
        // SocialPage, the only address set here.
        drop->options = {"a"};
        auto* s = w.Add<DropSocialMedia>(g);
        s->Drop = Ref<Dropdown>(drop);
        s->SocialPage = url;
        s->Show();
        EXPECT_TRUE(w.engine().app().openedUrls().empty());
        // A refusal is reported once, and the empty address is reported like the others instead of
        // being passed over in silence.
        EXPECT_EQ(Warnings(w, "refused to open"), 1u);
    }
}

} // namespace
} // namespace kestrin::testing
