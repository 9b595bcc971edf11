// The frame's renderers are culled on the engine's side: what the camera cannot see, nor any shadow it can
// see, is left out of the frame's items; nothing the renderer could draw is.
#include "platform/field_set.h"
#include "platform/render.h"
#include "support/gathering_backend.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <memory>

namespace kestrin::testing {
namespace {

// A camera at the origin looking along +z (60 degrees high, 16:9), and what it frames.
struct View {
    std::unique_ptr<World> world;
    View() {
        WorldOptions o;
        o.backends = false;
        world = std::make_unique<World>(o);
        world->engine().render().SetBackend(std::make_unique<GatheringBackend>());
        GameObject* cam = world->Create("cam");
        cam->SetTag("MainCamera");
        world->Add<Camera>(cam);
    }
    MeshRenderer* Renderer(const char* name, const Vector3& at, const std::string& mesh = "") {
        GameObject* g = world->Create(name, at);
        MeshRenderer* r = world->Add<MeshRenderer>(g);
        r->mesh = mesh;
        return r;
    }
    const std::vector<DrawItem>& Draw() {
        world->Step();
        world->engine().render().DrawFrame();
        return world->engine().render().lastFrame().items;
    }
};

TEST(RenderCulling, AnObjectMovedOutOfViewAndBackIsLeftOutThenDrawnAtItsPlace) {
    View v;
    v.Renderer("still", Vector3(-2, 0, 8));
    MeshRenderer* moving = v.Renderer("moving", Vector3(2, 0, 10));
    ASSERT_EQ(v.Draw().size(), 2u);
    for (const Vector3& away : {Vector3(0, 0, -40), Vector3(300, 0, 10), Vector3(0, 200, 10)}) {
        SCOPED_TRACE(away.x + away.y + away.z);
        moving->transform().SetPosition(away);
        const std::vector<DrawItem>& out = v.Draw();
        ASSERT_EQ(out.size(), 1u) << "an object out of view is culled";
        EXPECT_FLOAT_EQ(out[0].model[3].x, -2);
        moving->transform().SetPosition(Vector3(2, 0, 10));
        const std::vector<DrawItem>& back = v.Draw();
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[1].model[3], glm::vec4(2, 0, 10, 1));
    }
    // Moved by its parent, not by itself.
    GameObject* parent = v.world->Create("parent", Vector3(0, 0, 0));
    moving->transform().SetParent(&parent->transform(), true);
    parent->transform().SetPosition(Vector3(500, 0, 0));
    EXPECT_EQ(v.Draw().size(), 1u);
    parent->transform().SetPosition(Vector3(0, 0, 0));
    ASSERT_EQ(v.Draw().size(), 2u);
    EXPECT_EQ(v.Draw()[1].model[3], glm::vec4(2, 0, 10, 1));
}

TEST(RenderCulling, ACasterOutOfViewIsKeptWhileItsShadowCanFallIntoTheView) {
    View v;
    v.Renderer("floor", Vector3(0, -2, 10));
    // High above the top of the view; the light goes down and along +z, so the shadow falls ahead.
    MeshRenderer* caster = v.Renderer("caster", Vector3(0, 30, 8));
    GameObject* sun = v.world->Create("sun");
    sun->transform().SetEulerAngles(Vector3(60, 0, 0));
    Light* light = v.world->Add<Light>(sun);
    light->lightType = LightType::Directional;
    light->castShadows = true;
    ASSERT_EQ(v.Draw().size(), 2u) << "its shadow can fall in view";
    caster->shadowCastingMode = ShadowCastingMode::ShadowsOnly;
    EXPECT_EQ(v.Draw().size(), 2u) << "a shadows-only caster too";
    // Far to the side, its shadow falls far to the side too.
    caster->transform().SetPosition(Vector3(800, 30, 8));
    EXPECT_EQ(v.Draw().size(), 1u);
    caster->transform().SetPosition(Vector3(0, 30, 8));
    EXPECT_EQ(v.Draw().size(), 2u);
    // Without a light that casts shadows nothing out of view counts.
    light->castShadows = false;
    EXPECT_EQ(v.Draw().size(), 1u);
}

TEST(RenderCulling, AMeshLargerThanItsBoundsIsNotCulledWhileAPartOfItIsInView) {
    View v;
    // The built-in plane is 10 x 10 while the bounds stay a unit box: the box at x = 14 lies outside the
    // view (its right edge is at x = 10.3 ten metres ahead) but the plane reaches in to x = 9.
    MeshRenderer* plane = v.Renderer("plane", Vector3(14, -1, 10), "plane");
    ASSERT_EQ(plane->boundsSize, Vector3(1));
    EXPECT_EQ(v.Draw().size(), 1u);
    // The same place with the box the bounds describe: measured again once seen, then culled.
    plane->mesh.clear();
    v.Draw();
    EXPECT_EQ(v.Draw().size(), 0u);
    // A box grown through its bounds while unseen is measured again when it moves.
    plane->boundsSize = Vector3(10, 1, 10);
    plane->transform().SetPosition(Vector3(14, -1, 10.5f));
    EXPECT_EQ(v.Draw().size(), 1u);
}

// A script or the inspector setting a culled renderer's mesh or bounds by name, with nothing moving: the next
// frame measures it afresh, and a mesh that now reaches into the view is drawn.
TEST(RenderCulling, AMeshOrBoundsSetByNameWhileCulledReachTheNextFrame) {
    for (const char* path : {"mesh", "boundsSize"}) {
        SCOPED_TRACE(path);
        View v;
        MeshRenderer* box = v.Renderer("box", Vector3(14, -1, 10));
        v.Renderer("other", Vector3(0, 0, 10));
        ASSERT_EQ(v.Draw().size(), 1u) << "the box lies outside the view";
        std::string err;
        const char* value = std::string(path) == "mesh" ? "\"plane\"" : "[10, 1, 10]";
        ASSERT_TRUE(SetField(&v.world->engine(), *box, path, value, &err)) << err;
        EXPECT_EQ(v.Draw().size(), 2u) << "it reaches into the view now";
        EXPECT_EQ(v.Draw().size(), 2u);
    }
}

} // namespace
} // namespace kestrin::testing
