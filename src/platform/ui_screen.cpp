// The interface on screen: layout of rects under canvases, touches and navigation routed to the controls,
// and the controls listed as quads for the renderer.
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "platform/ui_font.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kestrin {

// Turns the scene's canvases and rects into pixel rects, then uses those rects both to route input
// and to emit quads. Layout fills order_ and targets_ in drawing order and runs at the start of
// FrameInput and again in BuildDrawList, so input and drawing share one geometry. Input passes
// from pointers to navigation to typing; these share the open dropdown, the edited field and the
// list's scroll and highlight. Drawing walks order_ from back to front, puts the open list, the
// notice and the stats on top, and copies the font atlas out last.
KESTRIN_DESCRIBE(Canvas, "",
                 ({KESTRIN_FIELD(Canvas, referenceResolution), KESTRIN_FIELD(Canvas, screenMatchMode),
                   KESTRIN_FIELD(Canvas, matchWidthOrHeight), KESTRIN_FIELD(Canvas, useSafeArea)}),
                 ({}))
KESTRIN_DESCRIBE(RectTransform, "",
                 ({KESTRIN_FIELD(RectTransform, anchorMin), KESTRIN_FIELD(RectTransform, anchorMax),
                   KESTRIN_FIELD(RectTransform, pivot), KESTRIN_FIELD(RectTransform, anchoredPosition),
                   KESTRIN_FIELD(RectTransform, sizeDelta)}),
                 ({}))

namespace {

// ChildRect clamps sizes at zero, so a laid-out rect cannot have this negative size; that leaves
// it free to mean no clipping.
constexpr Vector4 kNoClip{0, 0, -1, -1};
constexpr float kDragSlop = 8; // pixels a finger moves on a list before it scrolls instead of tapping

// Blends the two ratios in log space, so that doubling one axis and halving the other cancel out
// at match 0.5. For a 1280x720 reference on a 2560x720 screen, sw is 2 and sh is 1: match 0 gives
// 2, match 1 gives 1 and match 0.5 gives about 1.41. The reference is held at 1 or more so that a
// zero cannot divide.
float CanvasScale(Vector2 ref, float match, int w, int h) {
    float sw = static_cast<float>(w) / std::max(ref.x, 1.0f);
    float sh = static_cast<float>(h) / std::max(ref.y, 1.0f);
    match = std::clamp(match, 0.0f, 1.0f);
    return std::exp(std::log(sw) * (1 - match) + std::log(sh) * match);
}

// Match mode measures the whole screen, the other modes the root rect passed in. With ratios of 2
// across and 1.5 down, Expand takes 1.5, so the whole reference area fits; the remaining mode
// takes 2, so the reference covers the root and may overflow it vertically.
float CanvasScale(const Canvas& c, Vector4 root, int w, int h) {
    if (c.screenMatchMode == CanvasScaleMode::MatchWidthOrHeight)
        return CanvasScale(c.referenceResolution, c.matchWidthOrHeight, w, h);
    // Fitting is measured against the area the canvas lays out in, so a safe area keeps it inside too.
    float sw = std::max(root.z, 1.0f) / std::max(c.referenceResolution.x, 1.0f);
    float sh = std::max(root.w, 1.0f) / std::max(c.referenceResolution.y, 1.0f);
    return c.screenMatchMode == CanvasScaleMode::Expand ? std::min(sw, sh) : std::max(sw, sh);
}

// Anchors are fractions of the parent p, while sizeDelta and anchoredPosition are canvas units
// multiplied by s; y grows downwards. In a 1000x500 parent at the origin, with anchors and pivot
// at 0.5, a sizeDelta of 200x50 and s = 2, the size is 400x100, the pivot lands on (500, 250) and
// the top left on (300, 200). Equal anchors give a fixed size; separate ones stretch with the
// parent.
Vector4 ChildRect(const RectTransform& rt, Vector4 p, float s) {
    Vector2 pos(p.x, p.y), size(p.z, p.w);
    Vector2 amin = pos + rt.anchorMin * size, amax = pos + rt.anchorMax * size;
    Vector2 sz = (amax - amin) + rt.sizeDelta * s;
    Vector2 pivotAt = amin + (amax - amin) * rt.pivot + rt.anchoredPosition * s;
    Vector2 tl = pivotAt - sz * rt.pivot;
    return {tl.x, tl.y, std::max(sz.x, 0.0f), std::max(sz.y, 0.0f)};
}

// The right and bottom edges are excluded, so a point on the border of two touching rects belongs
// to one of them.
bool Inside(Vector4 r, Vector2 p) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w; }

// Picks dark text on a light background by weighted brightness. A background with alpha of 0.3 or
// less counts as see-through and gets light text whatever its colour.
Color TextOn(Color bg) {
    float lum = 0.3f * bg.r + 0.59f * bg.g + 0.11f * bg.b;
    return bg.a > 0.3f && lum > 0.5f ? Color{0.05f, 0.05f, 0.06f, 1} : Color{0.95f, 0.95f, 0.95f, 1};
}

Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Null when the component is missing or disabled. It does not look at whether the object is
// active; Layout checks that before it lists an object.
template <typename T> T* Live(const GameObject& g) {
    T* c = g.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

// Relaxed ordering is enough because the number alone is read; no other data is published through
// it.
std::atomic<int> uiParts{0};

} // namespace

UiPartCount::UiPartCount() { uiParts.fetch_add(1, std::memory_order_relaxed); }
UiPartCount::~UiPartCount() { uiParts.fetch_sub(1, std::memory_order_relaxed); }
int UiPartCount::live() { return uiParts.load(std::memory_order_relaxed); }

UISystem::UISystem() : font_(std::make_unique<UiFontAtlas>()) {}
UISystem::~UISystem() = default;

Dropdown* UISystem::openDropdown() const { return open_.get(); }
InputField* UISystem::focusedField() const { return focused_.get(); }

// The rect is the one stored by the last Layout. On false, rect is left as the caller had it.
bool UISystem::ScreenRect(const GameObject& g, Vector4& rect) {
    auto* rt = g.GetComponent<RectTransform>();
    if (!rt) return false;
    rect = rt->screenRect();
    return true;
}

// During Layout this relies on parents being visited before children: the canvas above has had its
// scale factor set by the time a child asks for it. Outside a canvas the scale is the screen
// height over 720.
float UISystem::ScaleOf(const GameObject& g) const {
    if (auto* c = g.GetComponentInParent<Canvas>()) return c->scaleFactor();
    return defaultScale_;
}

// Walks each parentless object's hierarchy and stops at the first canvas or rect found, so a UI
// hierarchy is usually recognised early while one without UI is searched to the end. The walk
// reuses rootWalk_ to keep its memory between calls.
void UISystem::FindUiRoots() {
    uiRoots_.clear();
    auto& walk = rootWalk_;
    for (auto& root : Engine::Get().objects()) {
        if (root->destroyed() || root->transform().parent()) continue;
        walk.clear();
        walk.push_back(root.get());
        bool ui = false;
        while (!walk.empty() && !ui) {
            const GameObject* g = walk.back();
            walk.pop_back();
            for (auto& c : g->components())
                if (GameObject::As<Canvas>(c.get()) || GameObject::As<RectTransform>(c.get())) ui = true;
            for (Transform* ch : g->transform().children())
                walk.push_back(&ch->gameObject());
        }
        if (ui) uiRoots_.push_back(Ref<GameObject>(root));
    }
}

// Depth-first walk that hands each object its parent's rect. Inactive objects still get a screen
// rect but enter neither order_ nor targets_. An object with neither canvas nor rect passes its
// parent's rect on unchanged, so plain grouping objects do not disturb the layout.
void UISystem::Layout(int width, int height) {
    // Held at 1 so that a minimised window's zero size cannot put a zero into the logarithm in
    // CanvasScale.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    order_.clear();
    targets_.clear();
    defaultScale_ = CanvasScale(Vector2(1280, 720), 1, width_, height_);
    Vector4 full(0, 0, static_cast<float>(width_), static_cast<float>(height_));
    // An unset or empty safe area means the whole screen.
    Vector4 safe = safeArea.z > 0 && safeArea.w > 0 ? safeArea : full;

    auto& stack = stack_;
    stack.clear();
    // Without a canvas or a rect anywhere there is nothing to lay out, draw or hit: no object is visited.
    // Otherwise only the hierarchies that hold one are walked; which ones they are is found again only when
    // some object's parent or components changed, so a big level's other objects cost nothing here.
    if (UiPartCount::live() > 0) {
        if (std::uint64_t stamp = HierarchyStamp(); stamp != uiRootsStamp_) {
            FindUiRoots();
            uiRootsStamp_ = stamp;
        }
        // Pushed in reverse because the stack pops the last one first; the roots then come out in
        // their original order. Each is checked again, since an entry may have been destroyed
        // since the list was built.
        for (auto it = uiRoots_.rbegin(); it != uiRoots_.rend(); ++it)
            if (GameObject* g = it->get(); g && !g->destroyed() && !g->transform().parent())
                stack.push_back({g, safe});
    }
    while (!stack.empty()) {
        LayoutItem item = stack.back();
        stack.pop_back();
        GameObject& g = *item.g;
        Vector4 rect = item.parent;
        // One pass over the components for both (every object is visited, twice a frame).
        Canvas* canvas = nullptr;
        RectTransform* rt = nullptr;
        for (auto& c : g.components()) {
            if (c->destroyed()) continue;
            if (!canvas) canvas = GameObject::As<Canvas>(c.get());
            if (!rt) rt = GameObject::As<RectTransform>(c.get());
        }
        // A canvas starts afresh from the screen or safe area, even when nested under another
        // rect. Its scale must be set before ChildRect, which uses it for the canvas's own rect.
        if (canvas) {
            rect = canvas->useSafeArea ? safe : full;
            canvas->SetScaleFactor(CanvasScale(*canvas, rect, width_, height_));
            if (rt) rect = ChildRect(*rt, rect, canvas->scaleFactor());
        } else if (rt) {
            rect = ChildRect(*rt, item.parent, ScaleOf(g));
        }
        if (rt) {
            rt->SetScreenRect(rect);
            if (g.activeInHierarchy()) {
                order_.push_back(Ref<GameObject>(&g));
                auto* img = Live<Image>(g);
                // Controls can be hit whatever their look, but a plain image has to ask for it and
                // be at least partly visible. Such an image blocks what lies beneath it, because
                // HitTest returns it instead.
                if (Live<Selectable>(g) || Live<Joystick>(g) || Live<TouchField>(g) ||
                    (img && img->raycastTarget && img->color.a > 0))
                    targets_.push_back(Ref<GameObject>(&g));
            }
        }
        auto& ch = g.transform().children();
        // Reversed for the same reason as the roots: the first child is popped first, so later
        // siblings are listed later and draw over earlier ones.
        for (auto c = ch.rbegin(); c != ch.rend(); ++c)
            stack.push_back({&(*c)->gameObject(), rect});
    }
    // A list or an edit must not outlive its control being hidden or disabled, or it would go on
    // taking the navigation. Here the edit is dropped without being submitted.
    if (Dropdown* d = open_.get(); d && !d->isActiveAndEnabled()) open_ = Ref<Dropdown>();
    if (InputField* f = focused_.get(); f && !f->isActiveAndEnabled()) focused_ = Ref<InputField>();
}

// Searches from the end, so the control drawn last, and so on top, wins. Null means that the point
// is over nothing that takes touches.
GameObject* UISystem::HitTest(Vector2 p) const {
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it)
        if (GameObject* g = it->get())
            if (auto* rt = g->GetComponent<RectTransform>(); rt && rt->Contains(p)) return g;
    return nullptr;
}

// The order matters: rects have to be current before touches are tested against them. Typing comes
// last, so a field focused by this frame's touch or submit receives this frame's text.
void UISystem::FrameInput() {
    RenderState& r = Engine::Get().render();
    Layout(r.screenWidth, r.screenHeight);
    SelectInShownPanels();
    RoutePointers();
    Navigate();
    Type();
}

// Places the open list and gives each option the dropdown's own height. False means that no list
// can be shown: nothing is open, there is no rect, there are no options or there is no room. When
// box is shorter than all the options together, listScroll_ chooses the part seen.
bool UISystem::ListGeometry(Vector4& box, float& itemHeight) const {
    Dropdown* d = open_.get();
    auto* rt = d ? d->GetComponent<RectTransform>() : nullptr;
    if (!rt || d->options.empty()) return false;
    Vector4 r = rt->screenRect();
    itemHeight = std::max(r.w, 1.0f);
    float want = itemHeight * static_cast<float>(d->options.size());
    float below = static_cast<float>(height_) - (r.y + r.w);
    // Below is preferred if it fits the list or three items, or has at least as much room as
    // above. On a 720 high screen, a dropdown at y 600 with height 40 and 5 options wants 200 but
    // has 80 below; that is under 120 and under the 600 above, so the list goes above, from y 400
    // to 600.
    if (below >= std::min(want, itemHeight * 3) || below >= r.y)
        box = {r.x, r.y + r.w, r.z, std::min(want, below)};
    else {
        float h = std::min(want, r.y);
        box = {r.x, r.y - h, r.z, h};
    }
    return box.w > 0;
}

// Uses the same handle geometry as DrawObject, so the knob sits under the finger; change both
// together. For a rect at x 100, 220 wide and 20 high, the span is 200: a finger at x 160 gives
// (160 - 100 - 10) / 200 = 0.25, which on a range of 0 to 8 sets 2. Beyond the ends t is clamped.
void UISystem::SetSliderFromPoint(Slider& s, Vector2 p) {
    auto* rt = s.GetComponent<RectTransform>();
    if (!rt) return;
    Vector4 r = rt->screenRect();
    float handle = r.w; // the handle's travel stops half a handle short of each end
    float span = std::max(r.z - handle, 1.0f);
    float t = std::clamp((p.x - r.x - handle / 2) / span, 0.0f, 1.0f);
    s.SetValue(s.minValue + t * (s.maxValue - s.minValue));
}

// The stick's reach is half the shorter side. Inside it the direction keeps its length, so a small
// push is a small value; outside it the length is cut to 1. With a 200x200 rect, a finger 200
// pixels above the centre gives (0, 2), then (0, 1).
void UISystem::SetJoystickFromPoint(Joystick& j, Vector2 p) {
    auto* rt = j.GetComponent<RectTransform>();
    if (!rt) return;
    Vector4 r = rt->screenRect();
    Vector2 c(r.x + r.z / 2, r.y + r.w / 2);
    float radius = std::max(std::min(r.z, r.w) / 2, 1.0f);
    Vector2 d = (p - c) / radius;
    d.y = -d.y; // up on the screen is forward
    float len = glm::length(d);
    if (len > 1) d /= len;
    j.Direction = d;
}

// Decides what a new finger holds for its whole life. The open list is tested first since it
// covers the controls beneath it. Clearing p.target makes the finger inert: Drag and Release then
// do nothing for it.
void UISystem::Press(Pointer& p) {
    Vector4 box;
    float ih;
    if (open_.get() && ListGeometry(box, ih) && Inside(box, p.start)) {
        p.onList = true;
        p.target = Ref<GameObject>(&open_->gameObject());
        return;
    }
    GameObject* g = p.target.get();
    // A press on the open dropdown itself goes on instead, and leaves the list open until Release
    // closes it.
    if (Dropdown* d = open_.get(); d && g != &d->gameObject()) {
        // A tap beside an open list only closes it.
        open_ = Ref<Dropdown>();
        p.target = Ref<GameObject>();
        return;
    }
    // A press anywhere but on the field being edited ends the edit as Enter does.
    if (InputField* f = focused_.get(); f && g != &f->gameObject()) {
        EndEdit(true);
        if (g && !g->activeInHierarchy()) g = nullptr; // the submitted text closed what was pressed
        p.target = Ref<GameObject>(g);
    }
    if (!g) return;
    // Selection and slider movement happen on the press; buttons, toggles, dropdowns and input
    // fields wait for Release.
    if (auto* s = Live<Selectable>(*g)) {
        if (!s->interactable) {
            p.target = Ref<GameObject>();
            return;
        }
        Select(g);
        if (auto* sl = dynamic_cast<Slider*>(s)) SetSliderFromPoint(*sl, p.start);
    } else if (auto* j = Live<Joystick>(*g)) {
        SetJoystickFromPoint(*j, p.start);
    } else if (auto* t = Live<TouchField>(*g)) {
        t->Pressed = true;
        t->TouchDist = Vector2(0);
    }
}

// Acts on the control that was pressed, even when the finger has left its rect, so a slider or
// stick keeps following outside its bounds.
void UISystem::Drag(Pointer& p, Vector2 pos, Vector2 delta) {
    p.last = pos;
    GameObject* g = p.target.get();
    if (!g) return;
    if (p.onList) {
        // Stays set for the rest of the touch, so coming back to the starting point does not turn
        // a scroll into a choice.
        if (glm::length(pos - p.start) > kDragSlop) p.scrolled = true;
        Vector4 box;
        float ih;
        if (p.scrolled && ListGeometry(box, ih)) {
            float maxScroll = std::max(ih * static_cast<float>(open_->options.size()) - box.w, 0.0f);
            // The list follows the finger: moving up makes delta.y negative and the scroll larger.
            // With 10 items of 40 in a box of 120, the scroll runs from 0 to 280.
            listScroll_ = std::clamp(listScroll_ - delta.y, 0.0f, maxScroll);
        }
        return;
    }
    if (auto* sl = Live<Slider>(*g)) {
        if (sl->interactable) SetSliderFromPoint(*sl, pos);
    } else if (auto* j = Live<Joystick>(*g)) {
        SetJoystickFromPoint(*j, pos);
    } else if (auto* t = Live<TouchField>(*g)) {
        t->Pressed = true;
        // Added up rather than assigned, so several fingers on one field all count in a frame.
        // RoutePointers zeroes it first. The y is flipped so that up is positive.
        t->TouchDist += Vector2(delta.x, -delta.y);
    }
}

// Completes a click only if the finger lifts inside the control it went down on, so sliding off is
// the way to cancel a press.
void UISystem::Release(Pointer& p, Vector2 pos) {
    GameObject* g = p.target.get();
    if (!g) return;
    auto* rt = g->GetComponent<RectTransform>();
    bool inside = rt && rt->Contains(pos);
    if (p.onList) {
        Vector4 box;
        float ih;
        if (Dropdown* d = open_.get(); d && !p.scrolled && ListGeometry(box, ih) && Inside(box, pos)) {
            // Adding the scroll turns a screen position into a position in the full list. With the
            // box at y 100, a scroll of 60 and items of 40, a tap at y 130 gives (30 + 60) / 40 =
            // 2.25, so item 2. The list is closed before SetValue, so whatever reacts to the value
            // finds it closed.
            int i = static_cast<int>(std::floor((pos.y - box.y + listScroll_) / ih));
            open_ = Ref<Dropdown>();
            if (i >= 0 && i < static_cast<int>(d->options.size())) d->SetValue(i);
        }
        return;
    }
    if (auto* j = Live<Joystick>(*g)) {
        j->Direction = Vector2(0);
        return;
    }
    if (Live<TouchField>(*g)) {
        LetGo(*g);
        return;
    }
    auto* s = Live<Selectable>(*g);
    if (!s || !s->interactable || !inside) return;
    if (auto* b = dynamic_cast<Button*>(s)) {
        b->Click();
    } else if (auto* tg = dynamic_cast<Toggle*>(s)) {
        tg->SetIsOn(!tg->isOn);
    } else if (auto* d = dynamic_cast<Dropdown*>(s)) {
        // The list stayed open through the press on its own dropdown, so this second tap closes
        // it. Opening starts at the top of the list with the current value highlighted.
        if (open_.get() == d) {
            open_ = Ref<Dropdown>();
        } else {
            open_ = Ref<Dropdown>(d);
            listScroll_ = 0;
            listHighlight_ = d->value;
        }
    } else if (auto* f = dynamic_cast<InputField*>(s)) {
        focused_ = Ref<InputField>(f);
    }
}

// A finger leaving a stick or a look field: the stick centres now; the field keeps this frame's drag and
// reads (0, 0) from the next frame on, as no pointer of its own zeroes it any more.
void UISystem::LetGo(GameObject& g) {
    if (auto* j = Live<Joystick>(g)) j->Direction = Vector2(0);
    if (auto* tf = Live<TouchField>(g)) {
        tf->Pressed = false;
        dragged_.push_back(Ref<TouchField>(tf));
    }
}

// Follows each finger by its id from Began to its end. Movement is worked out from the pointer's
// last position, not taken from the touch.
void UISystem::RoutePointers() {
    const DeviceState& st = Engine::Get().input().current();
    // A look field reports only this frame's movement.
    for (auto& p : pointers_)
        if (GameObject* g = p.target.get())
            if (auto* t = Live<TouchField>(*g)) t->TouchDist = Vector2(0);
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
            p.target = Ref<GameObject>(HitTest(t.position));
            // Runs on the local copy before it is stored, so changes Press makes to the target or
            // onList are kept by the push_back.
            Press(p);
            pointers_.push_back(p);
            continue;
        }
        if (it == pointers_.end()) continue; // began before this scene or before the UI saw it
        Vector2 delta = t.position - it->last;
        if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary) {
            Drag(*it, t.position, delta);
        } else {
            // The last movement is applied before the release, so a finger that crosses the drag
            // slop in its final step scrolls the list instead of choosing an item.
            Drag(*it, t.position, delta);
            if (t.phase == TouchPhase::Ended) {
                Release(*it, t.position);
            } else if (GameObject* g = it->target.get()) {
                // Any other phase, such as a cancelled touch, resets sticks and look fields but
                // clicks nothing.
                LetGo(*g);
            }
            // Searched for again by id because the calls above can run control handlers, and an
            // iterator kept across a change to pointers_ would be invalid.
            pointers_.erase(std::find_if(pointers_.begin(), pointers_.end(),
                                         [&](const Pointer& p) { return p.fingerId == t.fingerId; }));
        }
    }
    // A finger that vanished without ending (focus lost) lets go without clicking.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        if (std::find(seen.begin(), seen.end(), it->fingerId) != seen.end()) {
            ++it;
            continue;
        }
        if (GameObject* g = it->target.get()) LetGo(*g);
        it = pointers_.erase(it);
    }
}

// Works on the moment a key or button goes down, so holding one moves a single step. The edited
// field is served first, then the open list, then the selected control, and last the move to a
// neighbour.
void UISystem::Navigate() {
    const DeviceState& st = Engine::Get().input().current();
    auto axis = [&](const char* n) {
        const float* v = st.GamepadAxis(n);
        return v ? *v : 0.0f;
    };
    Nav now;
    now.up = st.HasKey("up") || st.HasButton("dpadUp") || axis("leftY") > 0.5f;
    now.down = st.HasKey("down") || st.HasButton("dpadDown") || axis("leftY") < -0.5f;
    now.left = st.HasKey("left") || st.HasButton("dpadLeft") || axis("leftX") < -0.5f;
    now.right = st.HasKey("right") || st.HasButton("dpadRight") || axis("leftX") > 0.5f;
    // Submit and cancel are the input settings' buttons where they bind them.
    const InputSystem& in = Engine::Get().input();
    // A bound input setting replaces the built-in keys rather than adding to them: with Submit
    // bound, return and A count here only if the binding includes them.
    now.submit = in.HasButton("Submit") ? in.GetButton("Submit") : st.HasKey("return") || st.HasButton("A");
    now.cancel = in.HasButton("Cancel") ? in.GetButton("Cancel") : st.HasKey("escape") || st.HasButton("B");
    Nav went{now.up && !nav_.up,       now.down && !nav_.down,     now.left && !nav_.left,
             now.right && !nav_.right, now.submit && !nav_.submit, now.cancel && !nav_.cancel};
    // Stored before any of the returns below; otherwise a button still held next frame would count
    // as newly pressed.
    nav_ = now;

    if (focused_.get()) {
        // Enter, or moving up or down out of the field, ends the edit with its text; cancel drops it.
        // Left and right stay in the field.
        if (went.submit || went.cancel) {
            EndEdit(went.submit);
            return;
        }
        if (!(went.up || went.down)) return;
        EndEdit(true);
        // The up or down that left the field goes on to move the selection; a sideways press in
        // the same frame must not.
        went.left = went.right = false;
    }
    if (Dropdown* d = open_.get()) {
        int n = static_cast<int>(d->options.size());
        if (went.up) listHighlight_ = std::max(listHighlight_ - 1, 0);
        if (went.down) listHighlight_ = std::min(listHighlight_ + 1, n - 1);
        Vector4 box;
        float ih;
        if ((went.up || went.down) && ListGeometry(box, ih)) {
            float top = ih * static_cast<float>(listHighlight_);
            // Scrolls just far enough to show the whole highlighted item. With items of 40 in a
            // box of 120 and highlight 5, top is 200 and the allowed scroll is 120 to 200: from 0
            // it moves to 120, which puts items 3 to 5 in view.
            listScroll_ = std::clamp(listScroll_, top + ih - box.w, top);
        }
        if (went.submit) {
            open_ = Ref<Dropdown>();
            d->SetValue(listHighlight_);
        } else if (went.cancel) {
            open_ = Ref<Dropdown>();
        }
        // While a list is open it takes all navigation, so the selection behind it stays put.
        return;
    }

    GameObject* cur = selected();
    Selectable* curSel = cur && cur->activeInHierarchy() ? Live<Selectable>(*cur) : nullptr;
    if (went.submit && curSel && curSel->interactable) {
        if (auto* b = dynamic_cast<Button*>(curSel))
            b->Click();
        else if (auto* t = dynamic_cast<Toggle*>(curSel))
            t->SetIsOn(!t->isOn);
        else if (auto* d = dynamic_cast<Dropdown*>(curSel)) {
            open_ = Ref<Dropdown>(d);
            listScroll_ = 0;
            listHighlight_ = d->value;
        } else if (auto* f = dynamic_cast<InputField*>(curSel))
            focused_ = Ref<InputField>(f);
        return;
    }
    // A selected slider uses left and right for its value, so the selection leaves it by up or
    // down. The step is 1 for whole numbers, else a tenth of the range: 5 on a range of 0 to 50.
    if (auto* sl = dynamic_cast<Slider*>(curSel); sl && sl->interactable && (went.left || went.right)) {
        float step = sl->wholeNumbers ? 1 : (sl->maxValue - sl->minValue) / 10;
        sl->SetValue(sl->value + (went.right ? step : -step));
        return;
    }
    if (!(went.up || went.down || went.left || went.right)) return;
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
    bool inMenu = MenuShown();
    for (auto& ref : targets_) {
        GameObject* g = ref.get();
        auto* s = g ? Live<Selectable>(*g) : nullptr;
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
        // Sideways distance costs double, which favours controls in line with the current one.
        // Moving right, an offset of (100, 40) scores 100 + 80 = 180 and loses to (150, 0), which
        // scores 150 though it is farther away. On a tie the one earlier in drawing order stays.
        float score = along + 2 * across;
        if (!best || score < bestScore) {
            best = g;
            bestScore = score;
        }
    }
    if (best) Select(best);
}

// The focus is cleared before Submit, so a handler that ends or starts an edit does not find this
// one still active.
void UISystem::EndEdit(bool submit) {
    InputField* f = focused_.get();
    focused_ = Ref<InputField>();
    if (f && submit) f->Submit();
}

// Adds this frame's text at the end of the field; there is no caret position to insert at. A
// backspace in the same frame applies after the new text.
void UISystem::Type() {
    InputField* f = focused_.get();
    if (!f || !f->interactable) return;
    InputSystem& in = Engine::Get().input();
    std::string t = f->text;
    // Control characters come as keys, not as text.
    for (char c : in.current().text)
        if (static_cast<unsigned char>(c) >= 0x20) t += c;
    if (in.GetKeyDown("backspace") && !t.empty()) {
        std::size_t i = t.size() - 1;
        // Steps back over UTF-8 continuation bytes (10xxxxxx), so a whole character goes at once.
        // For "é", stored as C3 A9, it passes A9, stops at C3 and erases both.
        while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80)
            --i;
        t.erase(i);
    }
    f->SetText(t);
}

// ---- Drawing --------------------------------------------------------------------------------------------

void UISystem::Rect(Vector4 r, Color c, std::vector<UiQuad>& q, Vector4 clip) {
    if (r.z <= 0 || r.w <= 0 || c.a <= 0) return;
    Vector4 uv = font_->WhiteUv();
    q.push_back({r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, c, clip});
}

void UISystem::Disc(Vector4 r, Color c, std::vector<UiQuad>& q) {
    if (r.z <= 0 || r.w <= 0 || c.a <= 0) return;
    Vector4 uv = font_->DiscUv();
    q.push_back({r.x, r.y, r.z, r.w, uv.x, uv.y, uv.z, uv.w, c, kNoClip});
}

// Caches textures by path for the current backend; a new backend serial empties the cache, as the
// old ids belong to the earlier backend. Failed loads are cached too, so a missing sprite is tried
// and logged once rather than every frame. An empty id makes DrawObject draw a flat shape.
TextureId UISystem::SpriteOf(const Image& img) {
    if (img.sprite.empty()) return TextureId{};
    RenderState& r = Engine::Get().render();
    if (spritesFor_ != r.backendSerial()) {
        sprites_.clear();
        spritesFor_ = r.backendSerial();
    }
    if (auto it = sprites_.find(img.sprite); it != sprites_.end()) return it->second;
    std::string err;
    TextureId id = r.LoadTexture(img.sprite, &err);
    if (!id && !err.empty())
        Engine::Get().LogWarning(img.gameObject().name + ": Image: sprite " + err +
                                 "; drawn as a flat colour");
    sprites_.emplace(img.sprite, id);
    return id;
}

// Splits the text into lines first, then places the glyphs. The codepoints_ and lines_ buffers are
// shared by all calls, and DrawNotice reads lines_ straight after its own call, so no other
// DrawText may come between.
void UISystem::DrawText(const std::string& text, Vector4 r, float pixelSize, Color color, TextAlign align,
                        std::vector<UiQuad>& q, Vector4 clip) {
    if (text.empty() || color.a <= 0) return;
    int px = std::clamp(static_cast<int>(std::lround(pixelSize)), 4, 256);
    auto& cps = codepoints_;
    cps.clear();
    for (std::size_t i = 0; i < text.size();)
        cps.push_back(NextCodepoint(text, i));
    // Greedy wrapping at spaces, or between any two characters of a word wider than the rect.
    auto& lines = lines_;
    lines.clear();
    std::size_t begin = 0, lastSpace = std::string::npos;
    float w = 0, wAtSpace = 0;
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == '\n') {
            lines.push_back({begin, i, w});
            begin = i + 1;
            w = 0;
            lastSpace = std::string::npos;
            continue;
        }
        float adv = font_->Get(cps[i], px).advance;
        if (cps[i] == ' ') {
            lastSpace = i;
            wAtSpace = w;
        }
        // With advances of 10 in a width of 100, "hello wonderful" overflows at index 10: the line
        // ends at the space, index 5, with width 50, and the 4 letters already passed are measured
        // again as the new line's 40. Requiring i > begin puts at least one character on each
        // line, however narrow the rect. A space does not itself cause a break.
        if (w + adv > r.z && i > begin && cps[i] != ' ') {
            if (lastSpace != std::string::npos && lastSpace > begin) {
                lines.push_back({begin, lastSpace, wAtSpace});
                begin = lastSpace + 1;
                w = 0;
                for (std::size_t k = begin; k < i; ++k)
                    w += font_->Get(cps[k], px).advance;
            } else {
                lines.push_back({begin, i, w});
                begin = i;
                w = 0;
            }
            lastSpace = std::string::npos;
        }
        w += adv;
    }
    // Also runs when the text ends in a newline, which leaves an empty last line that counts
    // towards the height.
    lines.push_back({begin, cps.size(), w});
    float lh = font_->LineHeight(px);
    float asc = font_->Ascent(px);
    // Centred in the rect; a block taller than its rect starts at the rect's top instead of above it.
    float top = r.y + std::max((r.w - lh * static_cast<float>(lines.size())) / 2, 0.0f);
    for (std::size_t li = 0; li < lines.size(); ++li) {
        const TextLine& ln = lines[li];
        float x = align == TextAlign::Left    ? r.x
                  : align == TextAlign::Right ? r.x + r.z - ln.width
                                              : r.x + (r.z - ln.width) / 2;
        x = std::round(x);
        // Whole pixels for the line start and the baseline keep the text from shifting by
        // fractions as its rect moves.
        float baseline = std::round(top + asc + lh * static_cast<float>(li));
        for (std::size_t i = ln.begin; i < ln.end; ++i) {
            const Glyph& g = font_->Get(cps[i], px);
            if (g.width > 0)
                q.push_back({x + g.xOffset, baseline + g.yOffset, g.width, g.height, g.u0, g.v0, g.u1, g.v1,
                             color, clip});
            x += g.advance;
            if (i + 1 < ln.end) x += font_->Kern(cps[i], cps[i + 1], px);
        }
    }
}

// Later quads cover earlier ones, so the order here is the look: background, the control's own
// marks, then text.
void UISystem::DrawObject(GameObject& g, std::vector<UiQuad>& q) {
    Vector4 r = g.GetComponent<RectTransform>()->screenRect();
    float s = ScaleOf(g);
    auto* sel = Live<Selectable>(g);
    Color tint{1, 1, 1, 1};
    bool pressed = false;
    for (auto& p : pointers_)
        if (p.target.get() == &g && !p.onList && Inside(r, p.last)) pressed = true;
    if (sel) {
        bool hovered = false;
        for (auto& p : pointers_)
            if (p.target.get() != &g && Inside(r, p.last)) hovered = true;
        // The first match wins: a disabled control shows as disabled even when selected, and a
        // press hides the selection colour.
        tint = !sel->interactable                                 ? sel->disabledColor
               : pressed                                          ? sel->pressedColor
               : (selected_.get() == &g || focused_.get() == sel) ? sel->selectedColor
               : hovered                                          ? sel->highlightedColor
                                                                  : sel->normalColor;
    }
    Color face = tint;
    if (auto* img = Live<Image>(g)) {
        Color c = Mul(img->color, tint);
        face = c;
        float fill = std::clamp(img->fillAmount, 0.0f, 1.0f);
        // A sprite fills from the left as the flat bar does, showing the same part of its picture.
        if (TextureId sprite = SpriteOf(*img)) {
            if (fill > 0 && c.a > 0)
                q.push_back({r.x, r.y, r.z * fill, r.w, 0, 0, fill, 1, c, kNoClip, sprite});
        } else if (img->round)
            Disc(r, c, q);
        else
            Rect({r.x, r.y, r.z * fill, r.w}, c, q);
    } else if (sel && !dynamic_cast<Slider*>(sel)) {
        Rect(r, tint, q);
    }
    // sel may be null here; dynamic_cast of a null pointer gives null, so the control blocks below
    // are skipped for plain objects.
    if (auto* sl = dynamic_cast<Slider*>(sel)) {
        float span = sl->maxValue - sl->minValue;
        float t = span != 0 ? std::clamp((sl->value - sl->minValue) / span, 0.0f, 1.0f) : 0;
        float handle = r.w;
        float track = std::max(r.w * 0.22f, 2.0f);
        float ty = r.y + (r.w - track) / 2;
        Rect({r.x + handle / 2, ty, r.z - handle, track}, Color{0.3f, 0.31f, 0.33f, 0.9f}, q);
        float hx = r.x + handle / 2 + t * (r.z - handle);
        Rect({r.x + handle / 2, ty, hx - r.x - handle / 2, track}, Color{0.75f, 0.16f, 0.12f, 1}, q);
        Color knob = selected_.get() == &g || pressed ? Color{1, 1, 1, 1} : Color{0.7f, 0.71f, 0.73f, 1};
        if (!sl->interactable) knob = sl->disabledColor;
        Disc({hx - handle / 2, r.y, handle, handle}, knob, q);
    }
    if (auto* d = dynamic_cast<Dropdown*>(sel)) {
        float pad = 10 * s;
        DrawText(open_.get() == d ? "\u25B2" : "\u25BC", {r.x, r.y, r.z - pad, r.w}, r.w * 0.4f, TextOn(face),
                 TextAlign::Right, q);
    }
    if (auto* tg = dynamic_cast<Toggle*>(sel); tg && tg->isOn) {
        float m = r.w * 0.25f;
        Rect({r.x + m, r.y + m, r.w - 2 * m, r.w - 2 * m}, TextOn(face), q);
    }
    if (auto* f = dynamic_cast<InputField*>(sel)) {
        float pad = 12 * s;
        Vector4 inner{r.x + pad, r.y, r.z - 2 * pad, r.w};
        Color tc = TextOn(face);
        std::size_t first = q.size();
        DrawText(f->text, inner, static_cast<float>(f->fontSize) * s, tc, TextAlign::Left, q, r);
        // Taken before the placeholder adds its quads. It tells whether the text drew anything, so
        // text of nothing but spaces also counts as empty for the caret.
        bool empty = q.size() == first;
        if (f->text.empty()) {
            Color dim{tc.r, tc.g, tc.b, 0.45f};
            DrawText(f->placeholder, inner, static_cast<float>(f->fontSize) * s, dim, TextAlign::Left, q, r);
        }
        if (focused_.get() == f) {
            if (empty) q.resize(first); // the caret starts at the left, not after the placeholder
            float x = inner.x;
            // There is no stored caret position; it is put after the rightmost glyph just drawn.
            for (std::size_t i = first; i < q.size(); ++i)
                x = std::max(x, q[i].x + q[i].w);
            if (!empty) x += 2 * s;
            float ch = static_cast<float>(f->fontSize) * s * 1.1f;
            Rect({x, r.y + (r.w - ch) / 2, std::max(2 * s, 1.0f), ch}, tc, q);
        }
    }
    if (auto* j = Live<Joystick>(g)) {
        float d = std::min(r.z, r.w);
        Vector2 c(r.x + r.z / 2, r.y + r.w / 2);
        bool held = pressed || glm::length(j->Direction) > 0;
        Disc({c.x - d / 2, c.y - d / 2, d, d}, Color{1, 1, 1, held ? 0.22f : 0.14f}, q);
        float k = d * 0.42f;
        // Flips y back to screen direction. The travel keeps the knob inside the base: with d =
        // 100 the knob is 42 wide and moves at most 29, and 29 + 21 = 50, the base's radius.
        Vector2 kc = c + Vector2(j->Direction.x, -j->Direction.y) * ((d - k) / 2);
        Disc({kc.x - k / 2, kc.y - k / 2, k, k}, Color{1, 1, 1, held ? 0.75f : 0.45f}, q);
    }
    if (auto* tf = Live<TouchField>(g)) {
        // The look field is the right part of the view: an edge, shown only while a finger is on it (a line
        // through the middle of the picture at all times reads as a fault), and a faint ring at the finger.
        if (tf->Pressed) {
            float e = std::max(2 * s, 1.0f);
            Color edge(1, 1, 1, 0.12f);
            Rect({r.x, r.y, r.z, e}, edge, q);
            Rect({r.x, r.y + r.w - e, r.z, e}, edge, q);
            Rect({r.x, r.y, e, r.w}, edge, q);
            Rect({r.x + r.z - e, r.y, e, r.w}, edge, q);
        }
        for (auto& p : pointers_)
            if (p.target.get() == &g && tf->Pressed) {
                float d = 90 * s;
                Disc({p.last.x - d / 2, p.last.y - d / 2, d, d}, Color{1, 1, 1, 0.18f}, q);
            }
    }
    if (auto* t = Live<Text>(g))
        DrawText(t->text, r, static_cast<float>(t->fontSize) * s, t->color, t->alignment, q);
}

// Lays out again because objects may have changed since the input pass and the size given here may
// differ. The fonts are set first, since all text below is measured with them.
void UISystem::BuildDrawList(int width, int height, std::vector<UiQuad>& quads, UiAtlas& atlas) {
    font_->SetFonts(fontPaths, Engine::Get().config().contentDir);
    Layout(width, height);
    quads.clear();
    for (auto& ref : order_)
        if (GameObject* g = ref.get()) DrawObject(*g, quads);
    Vector4 box;
    float ih;
    if (Dropdown* d = open_.get(); d && ListGeometry(box, ih)) {
        float s = ScaleOf(d->gameObject());
        Rect(box, Color{0.08f, 0.085f, 0.09f, 0.97f}, quads);
        float fontPx = ih * 0.45f;
        if (auto* cap = d->captionText.get()) fontPx = static_cast<float>(cap->fontSize) * s;
        for (std::size_t i = 0; i < d->options.size(); ++i) {
            Vector4 item{box.x, box.y + ih * static_cast<float>(i) - listScroll_, box.z, ih};
            // Skips items wholly outside the box; those partly inside are cut by the clip passed
            // to Rect and DrawText.
            if (item.y + item.w < box.y || item.y > box.y + box.w) continue;
            bool chosen = static_cast<int>(i) == d->value, lit = static_cast<int>(i) == listHighlight_;
            Color bg = lit      ? Color{0.85f, 0.86f, 0.88f, 1}
                       : chosen ? Color{0.3f, 0.1f, 0.09f, 1}
                                : Color{0, 0, 0, 0};
            if (bg.a > 0) Rect(item, bg, quads, box);
            DrawText(d->options[i], {item.x + 14 * s, item.y, item.z - 28 * s, item.w}, fontPx,
                     lit ? TextOn(bg) : Color{0.95f, 0.95f, 0.95f, 1}, TextAlign::Left, quads, box);
        }
    }
    DrawNotice(width, height, quads);
    DrawStats(width, height, quads);
    for (auto& w : font_->TakeWarnings())
        Engine::Get().LogWarning(w);
    // Has to follow all drawing, since the glyphs requested above may have added to the font's
    // atlas.
    font_->CopyChangesTo(atlas);
}

// A new notice replaces the current one at once. Zero or negative seconds show nothing, as
// notice() needs the time to be before the end.
void UISystem::ShowNotice(const std::string& text, float seconds, bool error) {
    notice_ = text;
    noticeUntil_ = Engine::Get().realtime() + std::max(seconds, 0.0f);
    noticeError_ = error;
}

// Returns a reference, so the empty case needs a string that outlives the call. It also works with
// no engine running.
const std::string& UISystem::notice() const {
    static const std::string kNone;
    const Engine* e = Engine::TryGet();
    return e && e->realtime() < noticeUntil_ ? notice_ : kNone;
}

void UISystem::DrawNotice(int width, int height, std::vector<UiQuad>& q) {
    if (notice().empty() || width <= 0 || height <= 0) return;
    // Readable on a phone and on a desktop window alike, and never more than half the screen.
    float px = std::clamp(static_cast<float>(height) / 36.0f, 12.0f, 28.0f);
    float margin = std::round(px * 0.6f);
    // The zero height makes DrawText start at the top margin, since its centring cannot go above
    // the rect's top.
    Vector4 text{margin, margin, static_cast<float>(width) - 2 * margin, 0};
    noticeText_.clear();
    // Laid out first, so that the band behind it fits its lines.
    DrawText(notice_, text, px, Color{1, 1, 1, 1}, TextAlign::Left, noticeText_,
             Vector4(0, 0, static_cast<float>(width), static_cast<float>(height) / 2));
    // lines_ still holds the wrapped lines of the DrawText call above, so the band's height counts
    // wrapping as well as newlines.
    float lines = static_cast<float>(std::max<std::size_t>(lines_.size(), 1));
    float band = std::min(lines * font_->LineHeight(static_cast<int>(std::lround(px))) + 2 * margin,
                          static_cast<float>(height) / 2);
    Rect({0, 0, static_cast<float>(width), band},
         noticeError_ ? Color{0.45f, 0.04f, 0.03f, 0.88f} : Color{0.02f, 0.02f, 0.03f, 0.8f}, q);
    // Added after the band, as quads drawn later lie on top.
    q.insert(q.end(), noticeText_.begin(), noticeText_.end());
}

void UISystem::DrawStats(int width, int height, std::vector<UiQuad>& q) {
    if (statsText.empty() || width <= 0 || height <= 0) return;
    // Small, so it hides little of the picture, yet never below what a glance reads.
    float px = std::clamp(static_cast<float>(height) / 48.0f, 11.0f, 20.0f);
    float pad = std::round(px * 0.5f);
    float panelW = std::min(std::round(px * 14.0f), static_cast<float>(width));
    std::size_t lineCount =
        1 + static_cast<std::size_t>(std::count(statsText.begin(), statsText.end(), '\n'));
    float lineH = font_->LineHeight(static_cast<int>(std::lround(px)));
    float panelH = std::min(static_cast<float>(lineCount) * lineH + 2 * pad, static_cast<float>(height));
    // At the top's middle: the corners hold the game's own controls (the pause button, the objective).
    Vector4 panel{std::round((static_cast<float>(width) - panelW) / 2), 0, panelW, panelH};
    Rect(panel, Color{0, 0, 0, 0.85f}, q);
    DrawText(statsText, {panel.x + pad, pad, panelW - 2 * pad, panelH - 2 * pad}, px, Color{0.9f, 1, 0.7f, 1},
             TextAlign::Left, q, panel);
}

} // namespace kestrin
