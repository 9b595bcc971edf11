/*
 * Follows each finger from its press to its release and turns its movement into clicks, slider
 * values, stick directions, look drags and list scrolling. Route matches touches to pointers by
 * finger id, and a pointer keeps the target found at its press, wherever the finger goes
 * afterwards. Press, Drag and Release act on that target, and LetGo ends a finger that was
 * cancelled or vanished. ApplyTouches serves the look fields without a rect, which the layout
 * cannot hit. BeginFrame clears what finished drags left behind, so it has to come before both in
 * a frame.
 */
#include "platform/ui_pointers.h"

#include "platform/engine.h"
#include "platform/input.h"
#include "platform/ui_focus.h"
#include "platform/ui_layout.h"
#include "platform/ui_live.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {
constexpr float kDragSlop = 8; // pixels a finger moves on a list before it scrolls instead of tapping
} // namespace

UiPointers::UiPointers(const Engine& engine, const UiLayout& layout, UiFocus& focus)
    : engine_(engine), layout_(layout), focus_(focus) {}

// Zeroes the fields listed in the last frame, whose final drag had to stay readable until now. Run
// after Route, it would wipe the drag of a finger released in this frame.
void UiPointers::BeginFrame() {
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

void UiPointers::SetSliderFromPoint(Slider& s, Vector2 p) {
    auto* rt = s.GetComponent<RectTransform>();
    if (!rt) return;
    Vector4 r = rt->screenRect();
    float handle = r.w; // the handle's travel stops half a handle short of each end
    float span = std::max(r.z - handle, 1.0f);
    // With a rect at x 100, 220 wide and 20 high, the handle is 20 and the span 200. A finger at x
    // 160 gives 0.25, which is 2 on a range of 0 to 8.
    float t = std::clamp((p.x - r.x - handle / 2) / span, 0.0f, 1.0f);
    s.SetValue(s.minValue + t * (s.maxValue - s.minValue));
}

void UiPointers::SetJoystickFromPoint(Joystick& j, Vector2 p) {
    auto* rt = j.GetComponent<RectTransform>();
    if (!rt) return;
    Vector4 r = rt->screenRect();
    Vector2 c(r.x + r.z / 2, r.y + r.w / 2);
    // Half the shorter side is full deflection, and at least 1 to keep the division valid for an
    // empty rect.
    float radius = std::max(std::min(r.z, r.w) / 2, 1.0f);
    Vector2 d = (p - c) / radius;
    d.y = -d.y; // up on the screen is forward
    float len = glm::length(d);
    // Past the rim only the direction counts; inside it the length stays proportional, so halfway
    // out gives 0.5.
    if (len > 1) d /= len;
    j.Direction = d;
}

// Expects p.target from the hit test and may replace or clear it. An open list comes first, then
// an edit in progress, then the control itself.
void UiPointers::Press(Pointer& p) {
    Vector4 box;
    float ih;
    if (Dropdown* d = focus_.open();
        d && focus_.ListGeometry(layout_.height(), box, ih) && InsideRect(box, p.start)) {
        // The dropdown becomes the target whatever lies beneath the list, and onList sends later
        // moves and the release to the list code.
        p.onList = true;
        p.target = Ref<GameObject>(&d->gameObject());
        return;
    }
    GameObject* g = p.target.get();
    // A press on the open dropdown itself passes through, and its release then closes the list.
    if (Dropdown* d = focus_.open(); d && g != &d->gameObject()) {
        // A tap beside an open list only closes it.
        focus_.Close();
        p.target = Ref<GameObject>();
        return;
    }
    // A press anywhere but on the field being edited ends the edit as Enter does.
    if (InputField* f = focus_.focused(); f && g != &f->gameObject()) {
        focus_.EndEdit(true);
        if (g && !g->activeInHierarchy()) g = nullptr; // the submitted text closed what was pressed
        p.target = Ref<GameObject>(g);
    }
    if (!g) return;
    if (auto* s = LiveOn<Selectable>(*g)) {
        if (!s->interactable) {
            // Without a target, Drag and Release ignore this finger until it lifts.
            p.target = Ref<GameObject>();
            return;
        }
        // Selection and slider values change at the press, while clicks wait for the release.
        focus_.Select(g);
        if (auto* sl = dynamic_cast<Slider*>(s)) SetSliderFromPoint(*sl, p.start);
    } else if (auto* j = LiveOn<Joystick>(*g)) {
        SetJoystickFromPoint(*j, p.start);
    } else if (auto* t = LiveOn<TouchField>(*g)) {
        t->Pressed = true;
        t->TouchDist = Vector2(0);
    }
}

void UiPointers::Drag(Pointer& p, Vector2 pos, Vector2 delta) {
    p.last = pos;
    GameObject* g = p.target.get();
    if (!g) return;
    if (p.onList) {
        // Measured from where the finger went down and never unset, so a finger that scrolled and
        // came back still does not pick an entry.
        if (glm::length(pos - p.start) > kDragSlop) p.scrolled = true;
        Vector4 box;
        float ih;
        if (p.scrolled && focus_.ListGeometry(layout_.height(), box, ih)) {
            // Ten rows of 40 in a box 120 high can scroll by 280; a list shorter than its box by
            // 0. ListGeometry must only succeed while a list is open, as open() is dereferenced
            // here.
            float maxScroll = std::max(ih * static_cast<float>(focus_.open()->options.size()) - box.w, 0.0f);
            // Moving the finger up makes delta.y negative, which scrolls further down the list.
            focus_.listScroll = std::clamp(focus_.listScroll - delta.y, 0.0f, maxScroll);
        }
        return;
    }
    if (auto* sl = LiveOn<Slider>(*g)) {
        if (sl->interactable) SetSliderFromPoint(*sl, pos);
    } else if (auto* j = LiveOn<Joystick>(*g)) {
        SetJoystickFromPoint(*j, pos);
    } else if (auto* t = LiveOn<TouchField>(*g)) {
        t->Pressed = true;
        // Adds up, since Route zeroed the field at the start of the frame and several fingers may
        // be on it. The y is flipped to be positive upward.
        t->TouchDist += Vector2(delta.x, -delta.y);
    }
}

void UiPointers::Release(Pointer& p, Vector2 pos) {
    GameObject* g = p.target.get();
    if (!g) return;
    auto* rt = g->GetComponent<RectTransform>();
    bool inside = rt && rt->Contains(pos);
    if (p.onList) {
        Vector4 box;
        float ih;
        if (Dropdown* d = focus_.open();
            d && !p.scrolled && focus_.ListGeometry(layout_.height(), box, ih) && InsideRect(box, pos)) {
            // Row under the finger: with the box at y 300, a release at 390, a scroll of 50 and
            // rows of 40, 140 / 40 gives row 3.
            int i = static_cast<int>(std::floor((pos.y - box.y + focus_.listScroll) / ih));
            focus_.Close();
            // A release below the last row closes the list without changing the value.
            if (i >= 0 && i < static_cast<int>(d->options.size())) d->SetValue(i);
        }
        return;
    }
    if (auto* j = LiveOn<Joystick>(*g)) {
        j->Direction = Vector2(0);
        return;
    }
    if (LiveOn<TouchField>(*g)) {
        LetGo(*g);
        return;
    }
    auto* s = LiveOn<Selectable>(*g);
    // Sliding off a control before lifting cancels the click. A slider needs nothing here, as Drag
    // already set its value.
    if (!s || !s->interactable || !inside) return;
    if (auto* b = dynamic_cast<Button*>(s)) {
        b->Click();
    } else if (auto* tg = dynamic_cast<Toggle*>(s)) {
        tg->SetIsOn(!tg->isOn);
    } else if (auto* d = dynamic_cast<Dropdown*>(s)) {
        if (focus_.open() == d)
            focus_.Close();
        else
            focus_.Open(*d);
    } else if (auto* f = dynamic_cast<InputField*>(s)) {
        focus_.Focus(*f);
    }
}

// A finger leaving a stick or a look field: the stick centres now; the field keeps this frame's drag and
// reads (0, 0) from the next frame on, as no pointer of its own zeroes it any more.
void UiPointers::LetGo(GameObject& g) {
    if (auto* j = LiveOn<Joystick>(g)) j->Direction = Vector2(0);
    if (auto* tf = LiveOn<TouchField>(g)) {
        tf->Pressed = false;
        dragged_.push_back(Ref<TouchField>(tf));
    }
}

// Meant to run once a frame after the layout, whose targets HitTest searches.
void UiPointers::Route(const InputSystem& input) {
    const DeviceState& st = input.current();
    // A look field reports only this frame's movement.
    for (auto& p : pointers_)
        if (GameObject* g = p.target.get())
            if (auto* t = LiveOn<TouchField>(*g)) t->TouchDist = Vector2(0);
    auto& seen = seen_;
    seen.clear();
    for (const Touch& t : st.touches) {
        seen.push_back(t.fingerId);
        auto it = std::find_if(pointers_.begin(), pointers_.end(),
                               [&](const Pointer& p) { return p.fingerId == t.fingerId; });
        if (t.phase == TouchPhase::Began) {
            if (it != pointers_.end()) pointers_.erase(it); // a finger id reused without its end
            Pointer p;
            p.fingerId = t.fingerId;
            p.start = p.last = t.position;
            p.target = Ref<GameObject>(layout_.HitTest(t.position));
            // Press may change the pointer's target, so it is stored only afterwards.
            Press(p);
            pointers_.push_back(p);
            continue;
        }
        if (it == pointers_.end()) continue; // began before this scene or before the UI saw it
        Vector2 delta = t.position - it->last;
        if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) {
            Drag(*it, t.position, delta);
        } else {
            // The last stretch of movement counts before the finger goes, so a slider ends where
            // it lifted and a look field keeps the final drag.
            Drag(*it, t.position, delta);
            if (t.phase == TouchPhase::Ended) {
                // Only a proper end can click; a cancelled touch just lets go.
                Release(*it, t.position);
            } else if (GameObject* g = it->target.get()) {
                LetGo(*g);
            }
            pointers_.erase(std::find_if(pointers_.begin(), pointers_.end(),
                                         [&](const Pointer& p) { return p.fingerId == t.fingerId; }));
        }
    }
    // A finger that vanished without ending (focus lost) lets go without clicking.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        // Each finger still down is in seen_, whatever its phase, so a pointer missing from it got
        // no touch this frame.
        if (std::find(seen.begin(), seen.end(), it->fingerId) != seen.end()) {
            ++it;
            continue;
        }
        if (GameObject* g = it->target.get()) LetGo(*g);
        it = pointers_.erase(it);
    }
}

// Adds the movement of all fingers that began on the right half of the screen and gives the sum to
// every active look field without a rect.
void UiPointers::ApplyTouches(const InputSystem& input, int screenWidth) {
    // Tracked fingers keep this from returning early even when no touch is reported.
    if (input.touchCount() == 0 && lookFingers_.empty()) return;
    Vector2 drag(0);
    bool pressed = false;
    for (int i = 0; i < input.touchCount(); ++i) {
        Touch t = input.GetTouch(i);
        auto it = std::find(lookFingers_.begin(), lookFingers_.end(), t.fingerId);
        if (t.phase == TouchPhase::Began) {
            // On a screen 1280 wide this takes x from 640 up. Only the start decides: a finger
            // that later slides to the left half still counts.
            if (t.position.x >= screenWidth * 0.5f && it == lookFingers_.end())
                lookFingers_.push_back(t.fingerId);
            continue;
        }
        if (it == lookFingers_.end()) continue;
        // A tracked finger that rests still holds the field pressed, with no drag.
        pressed = true;
        // Screen rows grow downward; the field's drag is up-positive.
        drag += Vector2(t.deltaPosition.x, -t.deltaPosition.y);
        // Removed after its movement was added, so the last frame of a drag is not lost.
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) lookFingers_.erase(it);
    }
    if (!pressed) return;
    for (auto& g : engine_.objects()) {
        if (!g->activeInHierarchy()) continue;
        // A field with a rect gets its own fingers from the layout's hit test.
        if (g->GetComponent<RectTransform>()) continue;
        if (auto* f = g->GetComponent<TouchField>(); f && f->enabled()) {
            // Assigned rather than added, because drag already holds the sum over the fingers.
            f->TouchDist = drag;
            f->Pressed = true;
            // Listed so that BeginFrame zeroes the field in the next frame, even if no finger is
            // left by then.
            dragged_.push_back(Ref<TouchField>(f));
        }
    }
}

} // namespace kestrin
