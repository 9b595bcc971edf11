// Menu panels shown by what another panel's selection sets off: a field's edit ends when a panel selects its
// first control, and the text it submits may show a further panel, which takes its turn at the next step.
#include "ui/ui_fixture.h"

using namespace kestrin;
using namespace kestrin::testing;

namespace {

// A hidden panel (shown later) holding one button it selects when shown.
GameObject* HiddenPanel(World& w, GameObject* canvas, const std::string& name, Vector2 at) {
    GameObject* panel = w.Create(name, Vector3(0), canvas);
    panel->SetActive(false);
    w.Add<RectTransform>(panel)->sizeDelta = {1280, 720};
    GameObject* button = w.Create(name + " button", Vector3(0), panel);
    auto* rt = w.Add<RectTransform>(button);
    rt->sizeDelta = {120, 60};
    rt->anchoredPosition = at;
    w.Add<Button>(button);
    w.Add<MenuPanel>(panel)->firstSelected = Ref<GameObject>(button);
    return panel;
}

} // namespace

TEST(UiFocus, APanelShownWhileAnotherPanelSelectsIsSelectedAtTheNextStep) {
    UiScreen s(kDesktop, "");
    World& w = s.w();
    GameObject* canvas = w.Create("Canvas");
    w.Add<Canvas>(canvas);
    GameObject* a = HiddenPanel(w, canvas, "A", {-400, 0});
    GameObject* c = HiddenPanel(w, canvas, "C", {0, 0});
    GameObject* b = HiddenPanel(w, canvas, "B", {400, 0});
    GameObject* fieldObject = w.Create("Field", Vector3(0), canvas);
    auto* rt = w.Add<RectTransform>(fieldObject);
    rt->sizeDelta = {300, 60};
    rt->anchoredPosition = {0, 250};
    auto* field = w.Add<InputField>(fieldObject);
    Binding show;
    show.target = Ref<Component>(b->GetComponent<MenuPanel>());
    show.op = "Show";
    field->onEndEdit.push_back(show);
    w.Step();
    s.Tap(s.Centre("Field"));
    ASSERT_EQ(s.engine().ui().focusedField(), field);

    // Both shown in one frame: A's selection ends the edit, whose text shows B while the panels are walked.
    a->SetActive(true);
    c->SetActive(true);
    w.Step();
    EXPECT_EQ(s.engine().ui().focusedField(), nullptr);
    EXPECT_TRUE(b->activeSelf());
    EXPECT_EQ(s.engine().ui().selected(), w.Find("C button")) << "C, shown with A, still selects its button";
    w.Step();
    EXPECT_EQ(s.engine().ui().selected(), w.Find("B button"));
}
