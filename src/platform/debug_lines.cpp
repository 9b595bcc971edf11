#include "platform/debug_lines.h"

#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/render.h"

namespace kestrin {

namespace {
void AddBoxLines(std::vector<LineItem>& lines, const Bounds& b, const Color& c) {
    Vector3 lo = b.min(), hi = b.max();
    auto corner = [&](int i) {
        return Vector3(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    };
    // The twelve edges join corners that differ in one coordinate.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4})
            if (!(i & bit)) lines.push_back({corner(i), corner(i | bit), c});
}
} // namespace

void DebugLines::Add(std::vector<LineItem>& lines) {
    for (auto& g : engine_.objects()) {
        if (!g->activeInHierarchy()) continue;
        for (auto& c : g->components()) {
            if (c->destroyed() || !c->enabled()) continue;
            if (auto* col = dynamic_cast<Collider*>(c.get()))
                AddBoxLines(lines, col->bounds(),
                            col->isTrigger ? DebugLineColor::kTrigger : DebugLineColor::kCollider);
        }
    }
    AddNavigation(lines);
}

void DebugLines::AddNavigation(std::vector<LineItem>& lines) {
    NavBackend* b = navigation_.backend();
    if (!b || !b->HasMesh()) return;
    // A little above the mesh, which lies on the floor it was baked from and would be hidden in it.
    const Vector3 lift(0, 0.05f, 0);
    auto add = [&](const std::vector<NavLine>& from, const Color& c) {
        for (const NavLine& l : from)
            lines.push_back({l.from + lift, l.to + lift, c});
    };
    inner_.clear();
    outer_.clear();
    b->MeshLines(inner_, outer_);
    add(inner_, DebugLineColor::kNavEdge);
    add(outer_, DebugLineColor::kNavBorder);
    const Color path = DebugLineColor::kNavPath;
    for (NavAgent* a : navigation_.agents()) {
        if (!a->backendId() || !a->isActiveAndEnabled()) continue;
        inner_.clear();
        b->PathLines(a->backendId(), inner_);
        if (inner_.empty()) continue;
        add(inner_, path);
        // A cross where the path ends: the goal, or as near to it as the mesh goes.
        Vector3 end = inner_.back().to + lift;
        for (const Vector3& d : {Vector3(0.2f, 0, 0.2f), Vector3(0.2f, 0, -0.2f)})
            lines.push_back({end - d, end + d, path});
    }
}

} // namespace kestrin
