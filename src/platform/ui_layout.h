#pragma once
// The screen layout: every rect under its canvas, in pixels of this screen, and which controls a finger can
// land on, in drawing order.
#include "platform/ui.h"

#include <cstdint>
#include <vector>

namespace kestrin {

class UiLayout {
  public:
    explicit UiLayout(const Engine& engine);
    // Computes every rect for a screen of this size; canvases that keep to the safe area ([x, y, width,
    // height], a width of 0 meaning the whole screen) lay out inside it.
    void Run(int width, int height, Vector4 safeArea);
    // The topmost control a finger at p lands on.
    GameObject* HitTest(Vector2 p) const;
    // Pixels per canvas unit for the object's canvas (the default reference resolution's without one).
    float ScaleOf(const GameObject& g) const;
    const std::vector<Ref<GameObject>>& order() const { return order_; }
    const std::vector<Ref<GameObject>>& targets() const { return targets_; }
    // The screen of the last layout, at least one pixel each way.
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    // The root objects whose hierarchies hold a canvas or a rect, in the engine's order, as of a stamp.
    void FindUiRoots();

    const Engine& engine_;
    // Scratch lists kept between frames so that a steady frame allocates nothing.
    struct LayoutItem {
        GameObject* g;
        Vector4 parent;
    };
    std::vector<LayoutItem> stack_;
    std::vector<Ref<GameObject>> uiRoots_;
    std::vector<std::pair<int, GameObject*>> sortedRoots_; // this frame's, by their canvases' order
    std::vector<const GameObject*> rootWalk_;
    std::uint64_t uiRootsStamp_ = 0;
    std::vector<Ref<GameObject>> order_;   // active objects with a rect, in drawing order
    std::vector<Ref<GameObject>> targets_; // the ones a finger can land on, same order
    int width_ = 0, height_ = 0;
    float defaultScale_ = 1;
};

} // namespace kestrin
