/*
 * Describes the interface components' fields and operations by name, and carries out value changes
 * on the controls. A setter stores the new value first and then hands it to the bindings, and
 * skips them when the stored value stays the same. Dropdown and Slider put limiting and storing in
 * a variant without notification, which their notifying setter calls. The file also keeps the
 * count of live interface parts.
 */
#include "platform/ui.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kestrin {

// State worked out at run time is left out of these lists: the canvas scale, the screen rect, a
// panel's selectPending. A derived control names its base and lists only its own additions.
KESTRIN_DESCRIBE(Canvas, "",
                 ({KESTRIN_FIELD(Canvas, referenceResolution), KESTRIN_FIELD(Canvas, screenMatchMode),
                   KESTRIN_FIELD(Canvas, matchWidthOrHeight), KESTRIN_FIELD(Canvas, useSafeArea),
                   KESTRIN_FIELD(Canvas, sortingOrder)}),
                 ({}))
KESTRIN_DESCRIBE(RectTransform, "",
                 ({KESTRIN_FIELD(RectTransform, anchorMin), KESTRIN_FIELD(RectTransform, anchorMax),
                   KESTRIN_FIELD(RectTransform, pivot), KESTRIN_FIELD(RectTransform, anchoredPosition),
                   KESTRIN_FIELD(RectTransform, sizeDelta)}),
                 ({}))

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

namespace {
// Atomic because scenes may be built on another thread.
std::atomic<int> uiParts{0};
} // namespace

// Canvas and RectTransform each hold a UiPartCount member, so their construction and destruction
// keep the count. Relaxed order is enough, as no other data is published through it.
UiPartCount::UiPartCount() { uiParts.fetch_add(1, std::memory_order_relaxed); }
UiPartCount::~UiPartCount() { uiParts.fetch_sub(1, std::memory_order_relaxed); }
int UiPartCount::live() { return uiParts.load(std::memory_order_relaxed); }

// The rect is the one from the last layout; without a RectTransform the output is left untouched.
bool UISystem::ScreenRect(const GameObject& g, Vector4& rect) {
    auto* rt = g.GetComponent<RectTransform>();
    if (!rt) return false;
    rect = rt->screenRect();
    return true;
}

void Toggle::SetIsOn(bool on) {
    if (on == isOn) return;
    // Stored before the bindings run, so one that reads isOn sees the new state, and one that sets
    // the same state again returns at once.
    isOn = on;
    OpArg a;
    a.kind = OpArg::Kind::Bool;
    a.b = on;
    CallBindings(onValueChanged, a);
}

void Dropdown::SetValueWithoutNotify(int v) {
    // An empty list needs its own case: the upper limit would be -1, and std::clamp requires the
    // low limit not to exceed the high one. With three options, 7 becomes 2 and -1 becomes 0.
    if (options.empty())
        v = 0;
    else
        v = std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    value = v;
    // Done even when the value is unchanged, so the caption follows options that were replaced.
    RefreshShownValue();
}

void Dropdown::SetValue(int v) {
    int old = value;
    SetValueWithoutNotify(v);
    // Compared after limiting: with three options and the last one chosen, asking for 9 gives 2
    // again and notifies nobody.
    if (value == old) return;
    OpArg a;
    a.kind = OpArg::Kind::Int;
    a.i = value;
    CallBindings(onValueChanged, a);
}

void Dropdown::RefreshShownValue() {
    // The value is a public field and may be out of range, so it is checked again. Without a
    // caption or a matching option the shown text stays as it was.
    if (Text* t = captionText.get(); t && value >= 0 && value < static_cast<int>(options.size()))
        t->text = options[static_cast<std::size_t>(value)];
}

void Slider::SetValueWithoutNotify(float v) {
    // The ends may be given in either order: 10 and 0 act as 0 to 10.
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    value = v;
}

void Slider::SetValue(float v) {
    float old = value;
    SetValueWithoutNotify(v);
    // Compared as stored, not as asked: a whole-number slider from 0 to 10 standing at 3 ignores
    // 3.2. The bindings likewise get the stored value.
    if (value == old) return;
    OpArg a;
    a.kind = OpArg::Kind::Float;
    a.f = value;
    CallBindings(onValueChanged, a);
}

void InputField::SetText(const std::string& t) {
    // Setting the same text again is silent, so a binding that writes the text back does not start
    // a loop.
    if (t == text) return;
    text = t;
    OpArg a;
    a.kind = OpArg::Kind::Text;
    a.text = text;
    CallBindings(onValueChanged, a);
}

// Reports the text as it stands, even if it has not changed since the last submit, and leaves it
// in the field.
void InputField::Submit() {
    OpArg a;
    a.kind = OpArg::Kind::Text;
    a.text = text;
    CallBindings(onEndEdit, a);
}

} // namespace kestrin
