#include "platform/ui_layout.h"

#include "platform/engine.h"
#include "platform/ui_live.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

namespace {

float CanvasScale(Vector2 ref, float match, int w, int h) {
    float sw = static_cast<float>(w) / std::max(ref.x, 1.0f);
    float sh = static_cast<float>(h) / std::max(ref.y, 1.0f);
    match = std::clamp(match, 0.0f, 1.0f);
    return std::exp(std::log(sw) * (1 - match) + std::log(sh) * match);
}

float CanvasScale(const Canvas& c, Vector4 root, int w, int h) {
    if (c.screenMatchMode == CanvasScaleMode::MatchWidthOrHeight)
        return CanvasScale(c.referenceResolution, c.matchWidthOrHeight, w, h);
    // Fitting is measured against the area the canvas lays out in, so a safe area keeps it inside too.
    float sw = std::max(root.z, 1.0f) / std::max(c.referenceResolution.x, 1.0f);
    float sh = std::max(root.w, 1.0f) / std::max(c.referenceResolution.y, 1.0f);
    return c.screenMatchMode == CanvasScaleMode::Expand ? std::min(sw, sh) : std::max(sw, sh);
}

Vector4 ChildRect(const RectTransform& rt, Vector4 p, float s) {
    Vector2 pos(p.x, p.y), size(p.z, p.w);
    Vector2 amin = pos + rt.anchorMin * size, amax = pos + rt.anchorMax * size;
    Vector2 sz = (amax - amin) + rt.sizeDelta * s;
    Vector2 pivotAt = amin + (amax - amin) * rt.pivot + rt.anchoredPosition * s;
    Vector2 tl = pivotAt - sz * rt.pivot;
    return {tl.x, tl.y, std::max(sz.x, 0.0f), std::max(sz.y, 0.0f)};
}

} // namespace

UiLayout::UiLayout(const Engine& engine) : engine_(engine) {}

float UiLayout::ScaleOf(const GameObject& g) const {
    if (auto* c = g.GetComponentInParent<Canvas>()) return c->scaleFactor();
    return defaultScale_;
}

void UiLayout::FindUiRoots() {
    uiRoots_.clear();
    auto& walk = rootWalk_;
    for (auto& root : engine_.objects()) {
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

void UiLayout::Run(int width, int height, Vector4 safeArea) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    order_.clear();
    targets_.clear();
    defaultScale_ = CanvasScale(Vector2(1280, 720), 1, width_, height_);
    Vector4 full(0, 0, static_cast<float>(width_), static_cast<float>(height_));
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
        // Sorted every frame, as a script may change a canvas's order at any time; a steady order moves
        // nothing, and equal orders keep the objects' order.
        sortedRoots_.clear();
        for (const Ref<GameObject>& r : uiRoots_)
            if (GameObject* g = r.get(); g && !g->destroyed() && !g->transform().parent()) {
                const Canvas* c = LiveOn<Canvas>(*g);
                sortedRoots_.emplace_back(c ? c->sortingOrder : 0, g);
            }
        // An insertion sort: a handful of roots, mostly in order already, and no buffer to allocate.
        for (std::size_t i = 1; i < sortedRoots_.size(); ++i)
            for (std::size_t j = i; j > 0 && sortedRoots_[j - 1].first > sortedRoots_[j].first; --j)
                std::swap(sortedRoots_[j - 1], sortedRoots_[j]);
        for (auto it = sortedRoots_.rbegin(); it != sortedRoots_.rend(); ++it)
            stack.push_back({it->second, safe});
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
                auto* img = LiveOn<Image>(g);
                if (LiveOn<Selectable>(g) || LiveOn<Joystick>(g) || LiveOn<TouchField>(g) ||
                    (img && img->raycastTarget && img->color.a > 0))
                    targets_.push_back(Ref<GameObject>(&g));
            }
        }
        auto& ch = g.transform().children();
        for (auto c = ch.rbegin(); c != ch.rend(); ++c)
            stack.push_back({&(*c)->gameObject(), rect});
    }
}

GameObject* UiLayout::HitTest(Vector2 p) const {
    for (auto it = targets_.rbegin(); it != targets_.rend(); ++it)
        if (GameObject* g = it->get())
            if (auto* rt = g->GetComponent<RectTransform>(); rt && rt->Contains(p)) return g;
    return nullptr;
}

} // namespace kestrin
