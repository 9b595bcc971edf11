// A renderer keeps its draw item from frame to frame: every way its picture can change must reach the next
// frame's items, or the picture goes stale.
#include "platform/field_set.h"
#include "platform/render.h"
#include "support/gathering_backend.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrin::testing {
namespace {

struct Scene {
    std::unique_ptr<World> world;
    GameObject* parent = nullptr;
    GameObject* first = nullptr;
    MeshRenderer* renderer = nullptr; // on `second`, the child of `parent`
    GameObject* second = nullptr;
    const std::vector<DrawItem>& Draw() {
        world->engine().render().DrawFrame();
        return world->engine().render().lastFrame().items;
    }
};

Scene Make() {
    WorldOptions o;
    o.backends = false;
    Scene s;
    s.world = std::make_unique<World>(o);
    s.world->engine().render().SetBackend(std::make_unique<GatheringBackend>());
    s.first = s.world->Create("first", Vector3(-3, 0, 0));
    s.world->Add<MeshRenderer>(s.first);
    s.parent = s.world->Create("parent", Vector3(0, 0, 5));
    s.second = s.world->Create("second", Vector3(1, 0, 0), s.parent);
    s.renderer = s.world->Add<MeshRenderer>(s.second);
    s.world->Step();
    return s;
}

TEST(RenderCache, EveryWriterReachesTheNextFramesItems) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> change;
        std::function<void(const std::vector<DrawItem>&)> expect;
    };
    const Case cases[] = {
        {"moved transform", [](Scene& s) { s.second->transform().SetLocalPosition(Vector3(2, 0, 0)); },
         [](const std::vector<DrawItem>& items) { EXPECT_FLOAT_EQ(items.at(1).model[3].x, 2); }},
        {"moved parent", [](Scene& s) { s.parent->transform().SetPosition(Vector3(0, 4, 5)); },
         [](const std::vector<DrawItem>& items) { EXPECT_FLOAT_EQ(items.at(1).model[3].y, 4); }},
        {"scaled", [](Scene& s) { s.second->transform().SetLocalScale(Vector3(3)); },
         [](const std::vector<DrawItem>& items) { EXPECT_FLOAT_EQ(items.at(1).model[0].x, 3); }},
        // As the small-shadow culler and the benchmarks write it: straight into the field.
        {"cast mode", [](Scene& s) { s.renderer->shadowCastingMode = ShadowCastingMode::Off; },
         [](const std::vector<DrawItem>& items) { EXPECT_EQ(items.at(1).castMode, ShadowCastingMode::Off); }},
        {"receive shadows", [](Scene& s) { s.renderer->receiveShadows = false; },
         [](const std::vector<DrawItem>& items) { EXPECT_FALSE(items.at(1).receiveShadows); }},
        // The same mesh as the box drawn for no name, but no longer scaled to the bounds.
        {"mesh named",
         [](Scene& s) {
             s.renderer->boundsSize = Vector3(2, 1, 1);
             s.Draw();
             s.renderer->mesh = "box";
         },
         [](const std::vector<DrawItem>& items) { EXPECT_FLOAT_EQ(items.at(1).model[0].x, 1); }},
        {"bounds of a box", [](Scene& s) { s.renderer->boundsSize = Vector3(2, 1, 1); },
         [](const std::vector<DrawItem>& items) { EXPECT_FLOAT_EQ(items.at(1).model[0].x, 2); }},
        // As a light curve writes it.
        {"material float", [](Scene& s) { s.renderer->material().SetFloat("_EmissionFactor", 0.25f); },
         [](const std::vector<DrawItem>& items) { EXPECT_FLOAT_EQ(items.at(1).emissionFactor, 0.25f); }},
        // As a script or the inspector sets a described field by name.
        {"described field",
         [](Scene& s) {
             std::string error;
             ASSERT_TRUE(SetField(&s.world->engine(), *s.renderer, "color", "[0.1, 0.2, 0.3, 1]", &error))
                 << error;
         },
         [](const std::vector<DrawItem>& items) { EXPECT_FLOAT_EQ(items.at(1).color.g, 0.2f); }},
        {"described emission",
         [](Scene& s) {
             std::string error;
             ASSERT_TRUE(SetField(&s.world->engine(), *s.renderer, "emissionColor", "[1, 0.5, 0, 1]", &error))
                 << error;
         },
         [](const std::vector<DrawItem>& items) { EXPECT_FLOAT_EQ(items.at(1).emission.g, 0.5f); }},
        {"disabled", [](Scene& s) { s.renderer->SetEnabled(false); },
         [](const std::vector<DrawItem>& items) { EXPECT_EQ(items.size(), 1u); }},
        {"object deactivated", [](Scene& s) { s.parent->SetActive(false); },
         [](const std::vector<DrawItem>& items) { EXPECT_EQ(items.size(), 1u); }},
        {"destroyed",
         [](Scene& s) {
             s.world->engine().Destroy(s.second);
             s.world->Step();
         },
         [](const std::vector<DrawItem>& items) { EXPECT_EQ(items.size(), 1u); }},
        // Back in its place in frame order, wherever it was kept meanwhile.
        {"disabled and enabled again",
         [](Scene& s) {
             s.renderer->SetEnabled(false);
             s.Draw();
             s.renderer->SetEnabled(true);
         },
         [](const std::vector<DrawItem>& items) {
             ASSERT_EQ(items.size(), 2u);
             EXPECT_FLOAT_EQ(items[1].model[3].x, 1);
         }},
        {"deactivated and activated again",
         [](Scene& s) {
             s.parent->SetActive(false);
             s.Draw();
             s.parent->SetActive(true);
         },
         [](const std::vector<DrawItem>& items) {
             ASSERT_EQ(items.size(), 2u);
             EXPECT_FLOAT_EQ(items[1].model[3].z, 5);
         }},
        // A component added to the first object comes before the second object's, as the objects' order.
        {"renderer added to the first object",
         [](Scene& s) { s.world->Add<MeshRenderer>(s.first)->boundsSize = Vector3(2); },
         [](const std::vector<DrawItem>& items) {
             ASSERT_EQ(items.size(), 3u);
             EXPECT_FLOAT_EQ(items[1].model[0].x, 2);
             EXPECT_FLOAT_EQ(items[2].model[3].z, 5);
         }},
        {"object copied from the first",
         [](Scene& s) { s.world->engine().Instantiate(*s.first, Vector3(7, 0, 0), Quaternion(1, 0, 0, 0)); },
         [](const std::vector<DrawItem>& items) {
             ASSERT_EQ(items.size(), 3u);
             EXPECT_FLOAT_EQ(items[2].model[3].x, 7);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene s = Make();
        // Two frames first, so the items come from the kept copies.
        s.Draw();
        const std::vector<DrawItem> before = s.Draw();
        ASSERT_EQ(before.size(), 2u);
        c.change(s);
        const std::vector<DrawItem>& after = s.Draw();
        c.expect(after);
        // The other renderer is untouched.
        ASSERT_FALSE(after.empty());
        EXPECT_EQ(after[0].model, before[0].model);
    }
}

TEST(RenderCache, ReenabledRendererComesBackInItsPlace) {
    Scene s = Make();
    GameObject* third = s.world->Create("third", Vector3(9, 0, 0));
    s.world->Add<MeshRenderer>(third);
    s.world->Step();
    s.Draw();
    s.renderer->SetEnabled(false);
    EXPECT_EQ(s.Draw().size(), 2u);
    s.second->transform().SetLocalPosition(Vector3(6, 0, 0)); // moved while off
    s.renderer->SetEnabled(true);
    const std::vector<DrawItem>& items = s.Draw();
    ASSERT_EQ(items.size(), 3u);
    // Frame order is the objects' order, whatever was kept.
    EXPECT_FLOAT_EQ(items[0].model[3].x, -3);
    EXPECT_FLOAT_EQ(items[1].model[3].x, 6);
    EXPECT_FLOAT_EQ(items[2].model[3].x, 9);
}

} // namespace
} // namespace kestrin::testing
