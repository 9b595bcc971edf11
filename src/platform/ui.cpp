#include "platform/ui.h"

#include "platform/input.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE(Text, "",
                 ({KESTRIN_FIELD(Text, text), KESTRIN_FIELD(Text, color), KESTRIN_FIELD(Text, fontSize),
                   KESTRIN_FIELD(Text, alignment)}),
                 ({}))
KESTRIN_DESCRIBE(Image, "",
                 ({KESTRIN_FIELD(Image, color), KESTRIN_FIELD(Image, fillAmount),
                   KESTRIN_FILE_FIELD(Image, sprite), KESTRIN_FIELD(Image, raycastTarget),
                   KESTRIN_FIELD(Image, round)}),
                 ({}))
KESTRIN_DESCRIBE(Selectable, "",
                 ({KESTRIN_FIELD(Selectable, interactable), KESTRIN_FIELD(Selectable, normalColor),
                   KESTRIN_FIELD(Selectable, highlightedColor), KESTRIN_FIELD(Selectable, pressedColor),
                   KESTRIN_FIELD(Selectable, selectedColor), KESTRIN_FIELD(Selectable, disabledColor)}),
                 ({KESTRIN_OP(Selectable, Select)}))
KESTRIN_DESCRIBE_DERIVED(Button, Selectable, ({KESTRIN_FIELD(Button, onClick)}),
                         ({KESTRIN_OP(Button, Click)}))
KESTRIN_DESCRIBE_DERIVED(Toggle, Selectable,
                         ({KESTRIN_FIELD(Toggle, isOn), KESTRIN_FIELD(Toggle, onValueChanged)}),
                         ({KESTRIN_OP(Toggle, SetIsOn)}))
KESTRIN_DESCRIBE_DERIVED(Dropdown, Selectable,
                         ({KESTRIN_FIELD(Dropdown, options), KESTRIN_FIELD(Dropdown, value),
                           KESTRIN_FIELD(Dropdown, captionText), KESTRIN_FIELD(Dropdown, onValueChanged)}),
                         ({KESTRIN_OP(Dropdown, SetValue), KESTRIN_OP(Dropdown, RefreshShownValue)}))
KESTRIN_DESCRIBE_DERIVED(Slider, Selectable,
                         ({KESTRIN_FIELD(Slider, minValue), KESTRIN_FIELD(Slider, maxValue),
                           KESTRIN_FIELD(Slider, value), KESTRIN_FIELD(Slider, wholeNumbers),
                           KESTRIN_FIELD(Slider, onValueChanged)}),
                         ({KESTRIN_OP(Slider, SetValue)}))
KESTRIN_DESCRIBE_DERIVED(InputField, Selectable,
                         ({KESTRIN_FIELD(InputField, text), KESTRIN_FIELD(InputField, placeholder),
                           KESTRIN_FIELD(InputField, fontSize), KESTRIN_FIELD(InputField, onValueChanged),
                           KESTRIN_FIELD(InputField, onEndEdit)}),
                         ({KESTRIN_OP(InputField, SetText), KESTRIN_OP(InputField, Submit)}))
KESTRIN_DESCRIBE(Joystick, "", ({KESTRIN_FIELD(Joystick, Direction)}), ({}))
KESTRIN_DESCRIBE(TouchField, "", ({KESTRIN_FIELD(TouchField, TouchDist), KESTRIN_FIELD(TouchField, Pressed)}),
                 ({}))

KESTRIN_DESCRIBE(MenuPanel, "", ({KESTRIN_FIELD(MenuPanel, firstSelected)}),
                 ({KESTRIN_OP(MenuPanel, Show), KESTRIN_OP(MenuPanel, Hide)}))

void MenuPanel::OnEnable() {
    selectPending = true;
    Engine::Get().ui().AddMenuPanel(*this);
}

void UISystem::SelectInShownPanels() {
    for (auto& r : panels_) {
        MenuPanel* p = r.get();
        if (!p || !p->selectPending || !p->isActiveAndEnabled()) continue;
        p->selectPending = false;
        if (GameObject* g = p->firstSelected.get(); g && g->activeInHierarchy()) Select(g);
    }
}

void UISystem::AddMenuPanel(MenuPanel& p) {
    for (auto& r : panels_)
        if (r.get() == &p) return;
    panels_.push_back(Ref<MenuPanel>(&p));
}

bool UISystem::MenuShown() {
    panels_.erase(
        std::remove_if(panels_.begin(), panels_.end(), [](const Ref<MenuPanel>& r) { return !r.get(); }),
        panels_.end());
    for (auto& r : panels_)
        if (r->isActiveAndEnabled()) return true;
    return false;
}

void Selectable::Select() { Engine::Get().ui().Select(&gameObject()); }

void Button::Click() {
    if (!interactable || !isActiveAndEnabled()) return;
    Engine& e = Engine::Get();
    if (e.tracing()) e.Emit("click", {{"object", gameObject().name}});
    CallBindings(onClick);
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    isOn = on;
    OpArg a;
    a.kind = OpArg::Kind::Bool;
    a.b = on;
    CallBindings(onValueChanged, a);
}

void Dropdown::SetValueWithoutNotify(int v) {
    if (options.empty())
        v = 0;
    else
        v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    value = v;
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    int old = value;
    SetValueWithoutNotify(v);
    if (value == old) return;
    OpArg a;
    a.kind = OpArg::Kind::Int;
    a.i = value;
    CallBindings(onValueChanged, a);
}

void Dropdown::RefreshShownValue() {
    if (Text* t = captionText.get(); t && value >= 0 && value < static_cast<int>(options.size()))
        t->text = options[static_cast<std::size_t>(value)];
}

void Slider::SetValueWithoutNotify(float v) {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    value = v;
}

void Slider::SetValue(float v) {
    float old = value;
    SetValueWithoutNotify(v);
    if (value == old) return;
    OpArg a;
    a.kind = OpArg::Kind::Float;
    a.f = value;
    CallBindings(onValueChanged, a);
}

void InputField::SetText(const std::string& t) {
    if (t == text) return;
    text = t;
    OpArg a;
    a.kind = OpArg::Kind::Text;
    a.text = text;
    CallBindings(onValueChanged, a);
}

void InputField::Submit() {
    OpArg a;
    a.kind = OpArg::Kind::Text;
    a.text = text;
    CallBindings(onEndEdit, a);
}

void UISystem::Select(GameObject* g) {
    GameObject* old = selected_.get();
    if (old == g) return;
    // Selection moving elsewhere takes the focus from the field being edited.
    if (InputField* f = focused_.get(); f && &f->gameObject() != g) EndEdit(true);
    selected_ = Ref<GameObject>(g);
    if (old && old->activeInHierarchy())
        for (std::size_t i = 0; i < old->components().size(); ++i) {
            Component* c = old->components()[i].get();
            if (c->enabled()) c->OnDeselect();
        }
    if (g && g->activeInHierarchy())
        for (std::size_t i = 0; i < g->components().size(); ++i) {
            Component* c = g->components()[i].get();
            if (c->enabled()) c->OnSelect();
        }
}

void UISystem::BeginFrame() {
    for (auto& r : dragged_)
        if (TouchField* t = r.get()) {
            t->TouchDist = Vector2(0);
            t->Pressed = false;
        }
    dragged_.clear();
    for (auto& r : steered_)
        if (Joystick* j = r.get()) j->Direction = Vector2(0);
    steered_.clear();
}

void UISystem::ScriptedAction(GameObject& g, const std::string& kind, const std::string& text, float value,
                              Vector2 vec) {
    Engine& e = Engine::Get();
    if (kind == "click") {
        if (auto* b = g.GetComponent<Button>()) b->Click();
    } else if (kind == "select") {
        Select(&g);
    } else if (kind == "deselect") {
        if (selected() == &g) Select(nullptr);
    } else if (kind == "dropdown") {
        if (auto* d = g.GetComponent<Dropdown>()) d->SetValue(static_cast<int>(value));
    } else if (kind == "slider") {
        if (auto* s = g.GetComponent<Slider>()) s->SetValue(value);
    } else if (kind == "toggle") {
        if (auto* t = g.GetComponent<Toggle>()) t->SetIsOn(value != 0);
    } else if (kind == "text") {
        if (auto* f = g.GetComponent<InputField>()) f->SetText(text);
    } else if (kind == "submit") {
        if (auto* f = g.GetComponent<InputField>()) {
            if (!text.empty()) f->SetText(text);
            f->Submit();
        }
    } else if (kind == "joystick") {
        if (auto* j = g.GetComponent<Joystick>()) {
            j->Direction = glm::clamp(vec, Vector2(-1), Vector2(1));
            steered_.push_back(Ref<Joystick>(j));
        }
    } else if (kind == "touchField") {
        if (auto* t = g.GetComponent<TouchField>()) {
            t->TouchDist = vec;
            t->Pressed = true;
            dragged_.push_back(Ref<TouchField>(t));
        }
    } else {
        e.LogWarning("scripted input: unknown UI action \"" + kind + "\"");
    }
}

void UISystem::ApplyTouches(const InputSystem& input, int screenWidth) {
    if (input.touchCount() == 0 && lookFingers_.empty()) return;
    Vector2 drag(0);
    bool pressed = false;
    for (int i = 0; i < input.touchCount(); ++i) {
        Touch t = input.GetTouch(i);
        auto it = std::find(lookFingers_.begin(), lookFingers_.end(), t.fingerId);
        if (t.phase == TouchPhase::Began) {
            if (t.position.x >= screenWidth * 0.5f && it == lookFingers_.end())
                lookFingers_.push_back(t.fingerId);
            continue;
        }
        if (it == lookFingers_.end()) continue;
        pressed = true;
        // Screen rows grow downward; the field's drag is up-positive.
        drag += Vector2(t.deltaPosition.x, -t.deltaPosition.y);
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) lookFingers_.erase(it);
    }
    if (!pressed) return;
    Engine& e = Engine::Get();
    for (auto& g : e.objects()) {
        if (!g->activeInHierarchy()) continue;
        // A field with a rect gets its own fingers from the layout's hit test.
        if (g->GetComponent<RectTransform>()) continue;
        if (auto* f = g->GetComponent<TouchField>(); f && f->enabled()) {
            f->TouchDist = drag;
            f->Pressed = true;
            dragged_.push_back(Ref<TouchField>(f));
        }
    }
}

} // namespace kestrin
