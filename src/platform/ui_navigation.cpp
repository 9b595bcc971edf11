/*
 * Turns key and gamepad state into presses, by comparing each frame with the one before, and gives
 * them to whichever part of the interface is entitled to them. Navigate offers them first to the
 * field being edited, then to an open dropdown list, then to the selected control, and only what
 * is left moves the selection. Focus, selection and list state live in UiFocus, while the
 * candidates for a move come from the targets of the last UiLayout run. Type is separate and edits
 * the focused field's text.
 */
#include "platform/ui_navigation.h"

#include "platform/input.h"
#include "platform/ui_focus.h"
#include "platform/ui_layout.h"
#include "platform/ui_live.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

// Both are kept by reference and must outlive this object.
UiNavigation::UiNavigation(const UiLayout& layout, UiFocus& focus) : layout_(layout), focus_(focus) {}

void UiNavigation::Navigate(const InputSystem& in) {
    const DeviceState& st = in.current();
    auto axis = [&](const char* n) {
        const float* v = st.GamepadAxis(n);
        return v ? *v : 0.0f;
    };
    Held now;
    // The stick counts upward as positive, while the screen's y grows downward, hence the opposite
    // signs here and in dir below.
    now.up = st.HasKey("up") || st.HasButton("dpadUp") || axis("leftY") > 0.5f;
    now.down = st.HasKey("down") || st.HasButton("dpadDown") || axis("leftY") < -0.5f;
    now.left = st.HasKey("left") || st.HasButton("dpadLeft") || axis("leftX") < -0.5f;
    now.right = st.HasKey("right") || st.HasButton("dpadRight") || axis("leftX") > 0.5f;
    // Submit and cancel are the input settings' buttons where they bind them.
    now.submit = in.HasButton("Submit") ? in.GetButton("Submit") : st.HasKey("return") || st.HasButton("A");
    now.cancel = in.HasButton("Cancel") ? in.GetButton("Cancel") : st.HasKey("escape") || st.HasButton("B");
    Held went{now.up && !held_.up,       now.down && !held_.down,     now.left && !held_.left,
              now.right && !held_.right, now.submit && !held_.submit, now.cancel && !held_.cancel};
    // Stored before any of the returns below, so a press used up by one mode is not seen as new in
    // the next frame.
    held_ = now;

    if (focus_.focused()) {
        // Enter, or moving up or down out of the field, ends the edit with its text; cancel drops it.
        // Left and right stay in the field.
        if (went.submit || went.cancel) {
            // With submit and cancel in the same frame, submit wins and the text is kept.
            focus_.EndEdit(went.submit);
            return;
        }
        if (!(went.up || went.down)) return;
        focus_.EndEdit(true);
        // Up or down carries on into the code below, while a sideways press from the same frame is
        // dropped and cannot step a slider there.
        went.left = went.right = false;
    }
    if (Dropdown* d = focus_.open()) {
        int n = static_cast<int>(d->options.size());
        if (went.up) focus_.listHighlight = std::max(focus_.listHighlight - 1, 0);
        if (went.down) focus_.listHighlight = std::min(focus_.listHighlight + 1, n - 1);
        Vector4 box;
        float ih;
        if ((went.up || went.down) && focus_.ListGeometry(layout_.height(), box, ih)) {
            // Scrolls just far enough to show the highlighted row. With rows of 40, a box 120 high
            // and row 5, top is 200 and the allowed scroll 120 to 200, so a scroll of 0 becomes
            // 120.
            float top = ih * static_cast<float>(focus_.listHighlight);
            focus_.listScroll = std::clamp(focus_.listScroll, top + ih - box.w, top);
        }
        if (went.submit) {
            // The highlight is read after Close, so Close has to leave it unchanged.
            focus_.Close();
            d->SetValue(focus_.listHighlight);
        } else if (went.cancel) {
            focus_.Close();
        }
        // An open list takes the whole frame, so the selection behind it does not move.
        return;
    }

    GameObject* cur = focus_.selected();
    // A selection that is inactive or disabled counts as none, so the next direction press starts
    // again from the first control.
    Selectable* curSel = cur && cur->activeInHierarchy() ? LiveOn<Selectable>(*cur) : nullptr;
    if (went.submit && curSel && curSel->interactable) {
        if (auto* b = dynamic_cast<Button*>(curSel))
            b->Click();
        else if (auto* t = dynamic_cast<Toggle*>(curSel))
            t->SetIsOn(!t->isOn);
        else if (auto* d = dynamic_cast<Dropdown*>(curSel))
            focus_.Open(*d);
        else if (auto* f = dynamic_cast<InputField*>(curSel))
            focus_.Focus(*f);
        return;
    }
    // A selected slider keeps left and right for itself, so only up and down lead away from it. A
    // range of 0 to 5 moves in steps of 0.5.
    if (auto* sl = dynamic_cast<Slider*>(curSel); sl && sl->interactable && (went.left || went.right)) {
        float step = sl->wholeNumbers ? 1 : (sl->maxValue - sl->minValue) / 10;
        sl->SetValue(sl->value + (went.right ? step : -step));
        return;
    }
    if (!(went.up || went.down || went.left || went.right)) return;
    // One direction per frame: up goes before down, then left, then right.
    Vector2 dir = went.up     ? Vector2(0, -1)
                  : went.down ? Vector2(0, 1)
                  : went.left ? Vector2(-1, 0)
                              : Vector2(1, 0);
    auto centre = [](const GameObject& g) {
        Vector4 r = g.GetComponent<RectTransform>()->screenRect();
        return Vector2(r.x + r.z / 2, r.y + r.w / 2);
    };
    GameObject* best = nullptr;
    float bestScore = 0;
    // A shown menu panel keeps the navigation among its own controls, off the touch controls beneath it.
    bool inMenu = focus_.MenuShown();
    for (auto& ref : layout_.targets()) {
        GameObject* g = ref.get();
        auto* s = g ? LiveOn<Selectable>(*g) : nullptr;
        if (!s || !s->interactable || g == cur) continue;
        if (inMenu && !g->GetComponentInParent<MenuPanel>()) continue;
        if (!curSel) { // nothing selected yet: the first control in drawing order
            best = g;
            break;
        }
        Vector2 d = centre(*g) - centre(*cur);
        float along = glm::dot(d, dir);
        float across = std::abs(d.x * dir.y - d.y * dir.x);
        if (along <= 0.5f || across > along) continue; // only what lies within 45 degrees of the direction
        // Sideways distance counts double. Moving right, a control at offset (100, 30) scores 160
        // and loses to one at (140, 0) with 140. On a tie the earlier one in drawing order stays.
        float score = along + 2 * across;
        if (!best || score < bestScore) {
            best = g;
            bestScore = score;
        }
    }
    if (best) focus_.Select(best);
}

void UiNavigation::Type(const InputSystem& in) {
    InputField* f = focus_.focused();
    if (!f || !f->interactable) return;
    std::string t = f->text;
    // Control characters come as keys, not as text.
    for (char c : in.current().text)
        if (static_cast<unsigned char>(c) >= 0x20) t += c;
    // Runs after the typed text was added, so backspace in the same frame removes the last
    // character typed.
    if (in.GetKeyDown("backspace") && !t.empty()) {
        std::size_t i = t.size() - 1;
        // Steps back over continuation bytes to remove a whole character: in 61 E2 82 AC, i goes
        // from 3 to 1 and only 61 remains.
        while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80)
            --i;
        t.erase(i);
    }
    f->SetText(t);
}

} // namespace kestrin
