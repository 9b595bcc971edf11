// Debug lines of the navigation mesh (through Recast's debug utilities) and of the agents' paths.
#include "backends/detour/nav_world_impl.h"

#include <DebugDraw.h>
#include <DetourDebugDraw.h>

#include <algorithm>

namespace kestrin::detour {

using detail::Agent;
using detail::Vec;

namespace {

// Keeps the line primitives the utilities draw and drops the filled polygons and vertex points. The utilities
// draw the outer border thicker than the edges between polygons; the width tells the two apart.
struct LineCollector final : duDebugDraw {
    std::vector<NavLine>& inner;
    std::vector<NavLine>& outer;
    bool lines = false;
    float width = 1;
    bool half = false; // a line's first end is in `from`
    glm::vec3 from{0};

    LineCollector(std::vector<NavLine>& i, std::vector<NavLine>& o) : inner(i), outer(o) {}
    void depthMask(bool) override {}
    void texture(bool) override {}
    void begin(duDebugDrawPrimitives prim, float size) override {
        lines = prim == DU_DRAW_LINES;
        width = size;
        half = false;
    }
    void vertex(const float* pos, unsigned int) override { Add(Vec(pos)); }
    void vertex(const float x, const float y, const float z, unsigned int) override { Add({x, y, z}); }
    void vertex(const float* pos, unsigned int, const float*) override { Add(Vec(pos)); }
    void vertex(const float x, const float y, const float z, unsigned int, const float,
                const float) override {
        Add({x, y, z});
    }
    void end() override { lines = false; }

    void Add(const glm::vec3& p) {
        if (!lines) return;
        if (!half) {
            from = p;
            half = true;
            return;
        }
        half = false;
        (width > 2.0f ? outer : inner).push_back({from, p});
    }
};

bool Before(const glm::vec3& a, const glm::vec3& b) {
    return a.x != b.x ? a.x < b.x : a.y != b.y ? a.y < b.y : a.z < b.z;
}

// An edge between two polygons comes once from each side; the detail mesh samples a shared edge alike from
// both, so the two copies match exactly once their ends are put in one order.
void DropRepeats(std::vector<NavLine>& lines) {
    for (NavLine& l : lines)
        if (Before(l.to, l.from)) std::swap(l.from, l.to);
    auto less = [](const NavLine& a, const NavLine& b) {
        return a.from != b.from ? Before(a.from, b.from) : Before(a.to, b.to);
    };
    std::sort(lines.begin(), lines.end(), less);
    lines.erase(
        std::unique(lines.begin(), lines.end(),
                    [](const NavLine& a, const NavLine& b) { return a.from == b.from && a.to == b.to; }),
        lines.end());
}

} // namespace

void NavWorld::MeshLines(std::vector<NavLine>& inner, std::vector<NavLine>& outer) const {
    if (!impl->mesh) return;
    // The mesh changes only with a bake, so its lines are drawn through the utilities once per bake.
    if (!impl->meshLinesMade) {
        impl->meshInner.clear();
        impl->meshOuter.clear();
        LineCollector collect(impl->meshInner, impl->meshOuter);
        duDebugDrawNavMesh(&collect, *impl->mesh, 0);
        DropRepeats(impl->meshInner);
        impl->meshLinesMade = true;
    }
    inner.insert(inner.end(), impl->meshInner.begin(), impl->meshInner.end());
    outer.insert(outer.end(), impl->meshOuter.begin(), impl->meshOuter.end());
}

void NavWorld::PathLines(AgentId id, std::vector<NavLine>& out) const {
    const Agent* agent = impl->Find(id);
    if (!agent || !agent->placed || !agent->hasPath || !impl->query) return;
    // The whole corridor straightened, not only the corners the agent steers by, which stop after a few.
    const dtPathCorridor& c = agent->corridor;
    std::vector<float>& points = impl->pathPoints;
    points.resize(std::size_t(detail::kMaxPath) * 3);
    int n = 0;
    if (dtStatusFailed(impl->query->findStraightPath(c.getPos(), c.getTarget(), c.getPath(), c.getPathCount(),
                                                     points.data(), nullptr, nullptr, &n,
                                                     detail::kMaxPath)) ||
        n < 1)
        return;
    glm::vec3 at = agent->position;
    for (int i = 0; i < n; ++i) {
        glm::vec3 p = Vec(&points[std::size_t(3 * i)]);
        if (p != at) out.push_back({at, p});
        at = p;
    }
}

} // namespace kestrin::detour
