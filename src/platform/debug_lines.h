#pragma once
// The debug lines over the picture that other facilities know: colliders and trigger volumes as their world
// boxes, the navigation mesh's edges and borders and each agent's path. Gathered into the renderer's frame
// while its debug lines are on.
#include "platform/nav_backend.h"
#include "platform/render_backend.h"

#include <vector>

namespace kestrin {

class Engine;
class NavigationSystem;

class DebugLines {
  public:
    DebugLines(const Engine& engine, NavigationSystem& navigation)
        : engine_(engine), navigation_(navigation) {}
    // Appends the colliders' boxes (in object and component order), then the navigation lines.
    void Add(std::vector<LineItem>& lines);

  private:
    void AddNavigation(std::vector<LineItem>& lines);
    const Engine& engine_;
    NavigationSystem& navigation_;
    std::vector<NavLine> inner_, outer_; // kept, so that a steady frame allocates nothing
};

} // namespace kestrin
