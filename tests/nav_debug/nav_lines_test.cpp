// Debug lines of the navigation mesh and the agents' paths: where they lie, where a path ends, and that
// nothing is asked of the navigation while the lines are off.
#include "backends/nav_test_level.h"
#include "platform/navigation.h"
#include "platform/render.h"
#include "support/alloc_counter.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrin::testing {
namespace {

using detour::NavWorld;
using detour::testing::TestLevel;

// A 10 x 10 floor at height 0 with a 4 x 2 x 1 block in its middle.
constexpr float kHalf = 5;
const glm::vec3 kBlockLo{-2, 0, -0.5f}, kBlockHi{2, 2, 0.5f};
// The baked surface lies up to a cell height or two above the floor it was baked from.
constexpr float kSurfaceSlack = 0.25f;

bool OnFloor(const glm::vec3& p, float lift = 0) {
    return std::abs(p.x) <= kHalf + 1e-3f && std::abs(p.z) <= kHalf + 1e-3f && p.y >= lift - 1e-3f &&
           p.y <= lift + kSurfaceSlack;
}
// Inside the block's footprint, shrunk a little: the baked outline may cut a corner by a cell.
bool InBlock(const glm::vec3& p) {
    return p.x > kBlockLo.x + 0.2f && p.x < kBlockHi.x - 0.2f && p.z > kBlockLo.z + 0.2f &&
           p.z < kBlockHi.z - 0.2f;
}
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class NavLines : public ::testing::Test {
  protected:
    void Bake(const TestLevel& level) {
        std::string error;
        ASSERT_TRUE(nav.Build(level.vertices, level.indices, detour::NavBuildSettings{}, &error)) << error;
    }
    NavWorld nav;
    std::vector<NavLine> inner, outer, path;
};

TEST_F(NavLines, TheMeshsEdgesLieOnTheFloorAndItsBorderGoesRoundTheBlock) {
    nav.MeshLines(inner, outer);
    EXPECT_TRUE(inner.empty() && outer.empty()) << "no mesh, no lines";

    Bake(TestLevel().Floor(kHalf).Box(kBlockLo, kBlockHi));
    nav.MeshLines(inner, outer);
    ASSERT_FALSE(outer.empty());
    ASSERT_FALSE(inner.empty()) << "a floor with a hole in it takes more than one polygon";
    float nearBlock = 1e9f, nearEdge = 1e9f;
    for (const auto* lines : {&inner, &outer})
        for (const NavLine& l : *lines)
            for (const glm::vec3& p : {l.from, l.to}) {
                EXPECT_TRUE(OnFloor(p)) << p.x << ", " << p.y << ", " << p.z;
                EXPECT_FALSE(InBlock(p)) << p.x << ", " << p.y << ", " << p.z;
            }
    // Each edge between two polygons once, though both of them have it.
    for (std::size_t i = 0; i < inner.size(); ++i)
        for (std::size_t j = i + 1; j < inner.size(); ++j) {
            bool same = (inner[i].from == inner[j].from && inner[i].to == inner[j].to) ||
                        (inner[i].from == inner[j].to && inner[i].to == inner[j].from);
            EXPECT_FALSE(same) << "edges " << i << " and " << j;
        }
    for (const NavLine& l : outer) {
        glm::vec3 mid = (l.from + l.to) * 0.5f;
        nearBlock = std::min(nearBlock, std::max(std::abs(mid.x) - kBlockHi.x, std::abs(mid.z) - kBlockHi.z));
        nearEdge = std::min(nearEdge, kHalf - std::max(std::abs(mid.x), std::abs(mid.z)));
    }
    // Borders one agent radius (0.5) off the block's sides and off the floor's edge, give or take a cell.
    EXPECT_NEAR(nearBlock, 0.5f, 0.3f);
    EXPECT_NEAR(nearEdge, 0.5f, 0.3f);

    // A new bake gives the new mesh's lines, not those kept from the last one.
    Bake(TestLevel().Floor(2 * kHalf));
    std::vector<NavLine> inner2, outer2;
    nav.MeshLines(inner2, outer2);
    float reach = 0;
    for (const NavLine& l : outer2)
        reach = std::max({reach, std::abs(l.from.x), std::abs(l.to.x)});
    EXPECT_GT(reach, 2 * kHalf - 1);
}

TEST_F(NavLines, AnAgentsPathRunsFromItRoundTheBlockToItsDestination) {
    Bake(TestLevel().Floor(kHalf).Box(kBlockLo, kBlockHi));
    AgentId id = nav.AddAgent({0, 0, -3}, detour::AgentParams{}, nullptr);
    AgentId idle = nav.AddAgent({3, 0, 3}, detour::AgentParams{}, nullptr);
    nav.PathLines(id, path);
    EXPECT_TRUE(path.empty()) << "no destination, no path";
    ASSERT_TRUE(nav.SetDestination(id, {0, 0, 3}, nullptr));
    nav.Step(1.0f / 30, nullptr);
    ASSERT_TRUE(nav.HasPath(id));
    nav.PathLines(id, path);
    ASSERT_GE(path.size(), 2u) << "the way round the block bends";
    EXPECT_LT(glm::length(path.front().from - nav.Position(id)), 1e-3f) << "starts where the agent stands";
    EXPECT_LT(Flat(path.back().to, nav.Destination(id)), 0.05f) << "ends at the destination";
    EXPECT_NEAR(path.back().to.y, nav.Destination(id).y, kSurfaceSlack);
    float length = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) {
            EXPECT_EQ(path[i].from, path[i - 1].to) << "segment " << i << " joins the one before";
        }
        length += glm::length(path[i].to - path[i].from);
        // Clear of the block all along.
        for (float t : {0.25f, 0.5f, 0.75f})
            EXPECT_FALSE(InBlock(path[i].from + (path[i].to - path[i].from) * t)) << "segment " << i;
    }
    EXPECT_NEAR(length, nav.RemainingDistance(id), 0.1f);

    std::vector<NavLine> none;
    nav.PathLines(idle, none);
    nav.PathLines(AgentId{999}, none);
    EXPECT_TRUE(none.empty());
}

// Keeps the frame without drawing it, so that the frame's lines are gathered as for a real renderer.
class KeepFrame final : public RenderBackend {
  public:
    std::string DeviceName() const override { return "frame keeper"; }
    MeshId UploadMesh(const MeshData&) override { return MeshId{}; }
    TextureId UploadTexture(const ImageData&) override { return TextureId{}; }
    void Draw(const RenderFrame&) override {}
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
};

// The navigation on Detour, counting the debug lines asked of it.
class CountingNav final : public NavBackend {
  public:
    mutable int lineCalls = 0;
    bool Build(const std::vector<Vector3>& v, const std::vector<std::uint32_t>& i, const NavBakeSettings& s,
               std::string* e) override {
        return nav.Build(v, i, s, e);
    }
    bool HasMesh() const override { return nav.HasMesh(); }
    AgentId AddAgent(const Vector3& p, const NavAgentParams& a, std::string* e) override {
        return nav.AddAgent(p, a, e);
    }
    void RemoveAgent(AgentId id, std::string* e) override { nav.RemoveAgent(id, e); }
    void SetParams(AgentId id, const NavAgentParams& a, std::string* e) override { nav.SetParams(id, a, e); }
    bool SetDestination(AgentId id, const Vector3& t, std::string* e) override {
        return nav.SetDestination(id, t, e);
    }
    Vector3 Destination(AgentId id) const override { return nav.Destination(id); }
    void Step(float dt, std::string* e) override { nav.Step(dt, e); }
    Vector3 Position(AgentId id) const override { return nav.Position(id); }
    Vector3 Velocity(AgentId id) const override { return nav.Velocity(id); }
    void Warp(AgentId id, const Vector3& p, std::string* e) override { nav.Warp(id, p, e); }
    float RemainingDistance(AgentId id) const override { return nav.RemainingDistance(id); }
    bool PathPending(AgentId id) const override { return nav.PathPending(id); }
    bool HasPath(AgentId id) const override { return nav.HasPath(id); }
    void SetEnabled(AgentId id, bool on, std::string* e) override { nav.SetEnabled(id, on, e); }
    void Stop(AgentId id, std::string* e) override { nav.Stop(id, e); }
    void Resume(AgentId id, std::string* e) override { nav.Resume(id, e); }
    void MeshLines(std::vector<NavLine>& i, std::vector<NavLine>& o) const override {
        ++lineCalls;
        nav.MeshLines(i, o);
    }
    void PathLines(AgentId id, std::vector<NavLine>& out) const override {
        ++lineCalls;
        nav.PathLines(id, out);
    }

  private:
    NavWorld nav;
};

class FrameNavLines : public ::testing::Test {
  protected:
    void SetUp() override {
        auto counting = std::make_unique<CountingNav>();
        nav = counting.get();
        w.engine().navigation().SetBackend(std::move(counting));
        w.engine().render().SetBackend(std::make_unique<KeepFrame>());
        w.Load(
            LevelText({R"({"id": "floor", "static": true, "position": [0, -0.5, 0],
                               "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]})",
                       R"({"id": "block", "static": true, "position": [0, 1, 0],
                               "components": [{"type": "BoxCollider", "size": [4, 2, 1]}]})",
                       R"({"id": "walker", "position": [0, 0, -3], "components": [{"type": "NavAgent"}]})",
                       R"({"id": "idler", "position": [3, 0, 3], "components": [{"type": "NavAgent"}]})"}));
        agent = w.Get<NavAgent>("walker");
        ASSERT_TRUE(agent && agent->isOnNavMesh());
    }
    std::vector<LineItem> Lines(const Color& c) {
        std::vector<LineItem> out;
        for (const LineItem& l : w.engine().render().lastFrame().lines)
            if (l.color == c) out.push_back(l);
        return out;
    }
    World w;
    CountingNav* nav = nullptr;
    NavAgent* agent = nullptr;
};

TEST_F(FrameNavLines, TheFrameShowsTheMeshAndThePathOnlyWhileDebugLinesAreOn) {
    agent->SetDestination(Vector3(0, 0, 3));
    w.Step(2);
    EXPECT_TRUE(w.engine().render().lastFrame().lines.empty());
    EXPECT_EQ(nav->lineCalls, 0) << "nothing is asked of the navigation while the lines are off";

    w.engine().render().debugLines = true;
    w.Step();
    std::vector<LineItem> edges = Lines(DebugLineColor::kNavEdge),
                          borders = Lines(DebugLineColor::kNavBorder),
                          paths = Lines(DebugLineColor::kNavPath);
    ASSERT_FALSE(edges.empty());
    ASSERT_FALSE(borders.empty());
    // Drawn a little above the surface, so that the floor does not hide them.
    for (const auto* lines : {&edges, &borders})
        for (const LineItem& l : *lines)
            for (const Vector3& p : {l.from, l.to})
                EXPECT_TRUE(OnFloor(p, 0.05f) && !InBlock(p)) << p.x << ", " << p.y << ", " << p.z;
    // One agent walks: its path starts at it and ends, under a cross, at its destination; the idle one has
    // none.
    ASSERT_GE(paths.size(), 4u);
    Vector3 at = agent->transform().position();
    EXPECT_LT(Flat(paths.front().from, at), 1e-3f);
    Vector3 goal = agent->destination();
    bool ends = false;
    for (const LineItem& l : paths)
        ends = ends || (Flat(l.to, goal) < 0.05f && !(Flat(l.from, goal) < 0.05f));
    EXPECT_TRUE(ends) << "a path segment ends at the destination";
    int crossed = 0;
    for (const LineItem& l : paths)
        crossed += Flat((l.from + l.to) * 0.5f, goal) < 0.05f && Flat(l.from, goal) > 0.1f;
    EXPECT_EQ(crossed, 2) << "a cross of two strokes marks where the path ends";
    for (const LineItem& l : paths)
        EXPECT_GT(Flat(l.from, Vector3(3, 0, 3)), 0.5f) << "nothing drawn from the idle agent";

    // A steady frame with the lines on gathers them without touching the heap.
    w.Step();
    EXPECT_EQ(CountAllocations([&] { w.engine().render().DrawFrame(); }), 0u);

    // A disabled agent keeps its path but shows none; off again, nothing at all.
    agent->SetEnabled(false);
    w.Step();
    EXPECT_TRUE(Lines(DebugLineColor::kNavPath).empty());
    EXPECT_FALSE(Lines(DebugLineColor::kNavEdge).empty());
    w.engine().render().debugLines = false;
    int calls = nav->lineCalls;
    w.Step();
    EXPECT_TRUE(w.engine().render().lastFrame().lines.empty());
    EXPECT_EQ(nav->lineCalls, calls);
}

} // namespace
} // namespace kestrin::testing
