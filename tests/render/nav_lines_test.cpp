// The navigation mesh and an agent's path as a person sees them with the debug lines on: looking down on a
// floor with a block, the mesh's lines cover the floor around the block and the path bends round it.
#include "render_fixture.h"

#include "platform/navigation.h"

namespace kestrin::testing {
namespace {

class NavLinesPicture : public RenderTest {};

// Pixels of colour c, and where they are.
struct Seen {
    int count = 0;
    int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};
Seen Look(const Picture& p, const Color& c) {
    Seen s;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (Distance(p.At(x, y), Vector3(c.r, c.g, c.b)) < 0.1f) {
                ++s.count;
                s.x0 = std::min(s.x0, x), s.x1 = std::max(s.x1, x);
                s.y0 = std::min(s.y0, y), s.y1 = std::max(s.y1, y);
            }
    return s;
}

TEST_F(NavLinesPicture, TheMeshCoversTheFloorAndThePathBendsRoundTheBlock) {
    Load("nav_floor.json");
    ASSERT_TRUE(Get<NavAgent>("walker")->isOnNavMesh());
    Get<NavAgent>("walker")->SetDestination(Vector3(0, 0, 3));
    Picture plain = Shot(2);
    for (const Color& c : {DebugLineColor::kNavEdge, DebugLineColor::kNavBorder, DebugLineColor::kNavPath})
        EXPECT_EQ(Look(plain, c).count, 0) << "no debug lines while they are off";

    w.engine().render().debugLines = true;
    Picture p = Shot();
    if (HasFailure() || KeepPictures()) p.Save("nav_lines");
    Seen edges = Look(p, DebugLineColor::kNavEdge), border = Look(p, DebugLineColor::kNavBorder),
         path = Look(p, DebugLineColor::kNavPath);
    EXPECT_GT(edges.count, 40);
    ASSERT_GT(border.count, 100);
    ASSERT_GT(path.count, 20);
    // From 12 m up with a 60 degree view, the 10 m floor spans about 87 of the 120 rows, centred: the border
    // runs half a metre inside its edge, so it spans a little less.
    int floorRows = static_cast<int>(10 / (2 * 12 * std::tan(30 * kDeg2Rad)) * kH);
    EXPECT_NEAR(border.y1 - border.y0, floorRows * 0.9, 6) << border.y0 << " to " << border.y1;
    EXPECT_NEAR((border.x0 + border.x1) / 2.0, kW / 2.0, 3);
    // The path runs from the agent (below the block on screen: +z is up) to its goal above it, and round an
    // end of the block, which spans 4 of the floor's 10 m across.
    EXPECT_LT(path.y0, kH / 2 - floorRows / 5);
    EXPECT_GT(path.y1, kH / 2 + floorRows / 5);
    float blockHalf = floorRows * 0.2f; // 2 m of 10, in pixels
    EXPECT_TRUE(path.x0 < kW / 2 - blockHalf || path.x1 > kW / 2 + blockHalf)
        << "the path reaches from column " << path.x0 << " to " << path.x1;
}

} // namespace
} // namespace kestrin::testing
