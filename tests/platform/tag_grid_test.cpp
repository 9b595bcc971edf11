// The tag grid answers as a walk through the tag's whole list would, wherever the objects and the searcher
// stand, and follows the objects as they move.
#include "platform/engine.h"
#include "platform/tag_grid.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrin::testing {
namespace {

int ScanNearest(const std::vector<GameObject*>& objects, const Vector3& p, float& best) {
    best = std::numeric_limits<float>::infinity();
    int found = -1;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        float d2 = SqrMagnitude(objects[i]->transform().position() - p);
        if (d2 < best) best = d2, found = static_cast<int>(i);
    }
    return found;
}

void ExpectAsTheScan(Engine& e, const std::vector<Vector3>& from) {
    const TagIndex::Entry& entry = e.FindTagEntry("Character");
    TagGrid& grid = e.TagGridOf(entry);
    grid.Update(entry);
    std::vector<std::uint32_t> near;
    for (const Vector3& p : from) {
        float want = 0, got = 0;
        const int expected = ScanNearest(entry.objects, p, want);
        EXPECT_EQ(grid.Nearest(p, got), expected) << p.x << ", " << p.y << ", " << p.z;
        if (expected >= 0) {
            EXPECT_EQ(got, want);
        }
        for (float r : {0.5f, 3.0f, 12.0f}) {
            grid.Near(p, r, near);
            EXPECT_TRUE(std::is_sorted(near.begin(), near.end()));
            for (std::size_t i = 0; i < entry.objects.size(); ++i)
                if (std::sqrt(SqrMagnitude(entry.objects[i]->transform().position() - p)) < r) {
                    EXPECT_TRUE(std::binary_search(near.begin(), near.end(), static_cast<std::uint32_t>(i)))
                        << "object " << i << " within " << r;
                }
        }
    }
}

TEST(TagGrid, AnswersAsAScanOfTheWholeListAndFollowsMovesAndParents) {
    World w;
    Engine& e = w.engine();
    GameObject* carrier = w.Create("carrier", Vector3(1, 0, 1));
    std::vector<GameObject*> made;
    std::uint32_t seed = 5;
    auto next = [&](int span) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<int>((seed >> 10) % static_cast<std::uint32_t>(span))) -
               static_cast<float>(span / 2);
    };
    // A lattice (ties, shared places), heights, one far outlier, some on a parent.
    for (int i = 0; i < 200; ++i) {
        Vector3 at(next(30), next(3), next(30));
        if (i == 17) at = Vector3(900, 0, -700);
        GameObject* g = w.Create("h" + std::to_string(i), at, i % 7 == 0 ? carrier : nullptr);
        g->SetTag("Character");
        made.push_back(g);
    }
    std::vector<Vector3> from;
    for (int i = 0; i < 40; ++i)
        from.emplace_back(next(40), next(4), next(40));
    from.emplace_back(-500, 0, 0); // far outside the crowd
    from.emplace_back(900, 0, -690);
    ExpectAsTheScan(e, from);

    TagGrid& grid = e.TagGridOf(e.FindTagEntry("Character"));
    const std::uint64_t rebuilds = grid.rebuilds();
    ExpectAsTheScan(e, from);
    EXPECT_EQ(grid.rebuilds(), rebuilds); // nothing moved: the cells stand

    made[3]->transform().SetLocalPosition(Vector3(-14, 0, 9));
    carrier->transform().SetLocalPosition(Vector3(-6, 2, 12));
    ExpectAsTheScan(e, from);

    // A tag taken away and given to another: the list changes, and the grid with it.
    made[5]->SetTag("Untagged");
    carrier->SetTag("Character");
    ExpectAsTheScan(e, from);
}

} // namespace
} // namespace kestrin::testing
