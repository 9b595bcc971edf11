// Where the player's camera stands during the scripted playthrough: never inside a wall or a body while the
// player walks, and, at the catch, close enough to the monster's face to see it before the screen goes black.
#include "game.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "player/player_controller.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <filesystem>

using namespace kestrin;
using kestrin::testing::World;
using kestrin::testing::WorldOptions;

namespace {

// The radius of the smallest sphere round the camera that holds its near plane: any surface closer than
// this can cut into the picture.
float NearPlaneReach(const Camera& c, float aspect) {
    float n = std::max(c.nearClipPlane, 1e-3f);
    float hy = n * std::tan(glm::radians(c.fieldOfView) * 0.5f), hx = hy * aspect;
    return std::sqrt(n * n + hx * hx + hy * hy);
}

// What solid collider, other than the player's own body, the camera sphere meets: a ray from the body's
// centre to the camera finds a wall the camera went through; rays out from the camera along the axes and the
// diagonals find one it stands too close to. Null when there is none.
const Collider* Intrusion(const Vector3& bodyCentre, const Vector3& cam, float reach, const Collider* own) {
    auto hit = [&](const Vector3& from, const Vector3& dir, float len) -> const Collider* {
        RaycastHit h;
        if (len <= 0 ||
            !Physics::Raycast(from, glm::normalize(dir), h, len, PhysicsSystem::kDefaultRaycastLayers,
                              QueryTriggerInteraction::Ignore))
            return nullptr;
        return h.collider == own ? nullptr : h.collider;
    };
    if (const Collider* c = hit(bodyCentre, cam - bodyCentre, glm::length(cam - bodyCentre))) return c;
    for (int x = -1; x <= 1; ++x)
        for (int y = -1; y <= 1; ++y)
            for (int z = -1; z <= 1; ++z) {
                if (x == 0 && y == 0 && z == 0) continue;
                if (const Collider* c = hit(cam, Vector3(x, y, z), reach)) return c;
            }
    return nullptr;
}

} // namespace

TEST(CameraFraming, PlaythroughCameraStaysOutOfCollidersAndTheCatchFramesTheMonstersFace) {
    RegisterGameComponents();
    WorldOptions o;
    o.prefsPath = kestrin::testing::TempPath("camera_framing.db");
    for (const char* s : {"", "-wal", "-shm"})
        std::filesystem::remove(o.prefsPath + s);
    World w(o);
    std::string err;
    ASSERT_TRUE(
        w.engine().input().LoadScript(kestrin::testing::ContentDir() + "/demo/playthrough.json", &err))
        << err;
    ASSERT_TRUE(w.LoadScene("Menu", &err)) << err;
    double caught = -1;
    w.engine().AddListener([&](const TraceEvent& e) {
        if (caught < 0 && e.kind == "log" && e.Get("message").find("caught Player") != std::string::npos)
            caught = e.time;
    });
    constexpr float kAspect = 16.0f / 9.0f;
    int walkingFrames = 0;
    bool framed = false;
    for (int i = 0; i < 40 * 60 && !framed; ++i) {
        w.engine().scenes().WaitForBackgroundBuilds();
        w.Step();
        Camera* cam = Camera::main();
        GameObject* player = w.engine().FindById("pl_player");
        if (!cam || !player || w.engine().scenes().activeSceneName() != "Facility") continue;
        auto* body = player->GetComponent<CharacterBody>();
        auto* control = player->GetComponent<PlayerController>();
        Vector3 camPos = cam->transform().position();
        if (caught < 0 && body && body->enabled() && control && control->enabled()) {
            if (++walkingFrames == 1) {
                // The body keeps walls this far from the camera; its near plane must fit inside that.
                float up = cam->transform().localPosition().y - body->center.y,
                      axis = std::max(0.0f, std::fabs(up) - (body->height * 0.5f - body->radius));
                EXPECT_LT(NearPlaneReach(*cam, kAspect), body->radius - axis);
            }
            const Collider* c =
                Intrusion(player->transform().position(), camPos, NearPlaneReach(*cam, kAspect), body);
            EXPECT_EQ(c, nullptr) << "at " << w.engine().time() << " s the camera at (" << camPos.x << ", "
                                  << camPos.y << ", " << camPos.z << ") meets \""
                                  << (c ? c->gameObject().name : "") << "\"";
        }
        if (caught >= 0 && w.engine().time() >= caught + 0.8 - 1e-6) {
            framed = true;
            GameObject* head = w.engine().FindById("fg_monster_skull");
            ASSERT_NE(head, nullptr);
            Quaternion r = cam->transform().rotation();
            glm::mat4 view = glm::lookAtLH(camPos, camPos + r * Vector3(0, 0, 1), r * Vector3(0, 1, 0));
            glm::mat4 proj = glm::perspectiveLH_NO(glm::radians(cam->fieldOfView), kAspect,
                                                   std::max(cam->nearClipPlane, 1e-3f), cam->farClipPlane);
            glm::vec4 clip = proj * view * glm::vec4(head->transform().position(), 1);
            ASSERT_GT(clip.w, 0) << "the monster's head is behind the camera";
            glm::vec2 ndc = glm::vec2(clip) / clip.w;
            EXPECT_LT(std::fabs(ndc.x), 1.0f / 3.0f) << "head off the middle third across";
            EXPECT_LT(std::fabs(ndc.y), 1.0f / 3.0f) << "head off the middle third up and down";
            // The face seen from beyond arm's length, so the near plane does not cut the figure.
            EXPECT_GT(glm::length(head->transform().position() - camPos), 0.6f);
        }
    }
    EXPECT_GT(walkingFrames, 600); // the walk before the catch was checked, not skipped
    EXPECT_TRUE(framed) << "no catch in the playthrough";
}
