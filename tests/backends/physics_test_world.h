#pragma once
// A small level builder for the physics tests: a floor whose top is at y = 0 and helpers for boxes and
// characters.
#include "backends/bullet/physics_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrin::bullet::testing {

inline constexpr std::uintptr_t kFloorUser = 1000;

class PhysicsFixture : public ::testing::Test {
  protected:
    BodyId Box(const glm::vec3& pos, const glm::vec3& size, std::uintptr_t user = 0, int layer = 0,
               bool trigger = false, const glm::quat& rot = glm::quat(1, 0, 0, 0)) {
        ShapeDesc shape;
        shape.kind = ShapeDesc::Kind::Box;
        shape.size = size;
        return world.AddCollider(shape, pos, rot, layer, trigger, user, &said);
    }

    BodyId Floor() { return Box({0, -0.5f, 0}, {60, 1, 60}, kFloorUser); }

    // Radius 0.5, height 2, feet at the position, step offset 0.3, slope limit 45, skin 0.02.
    BodyId Character(const glm::vec3& feet, std::uintptr_t user = 0, float stepOffset = 0.3f) {
        return world.AddCharacter(0.5f, 2.0f, {0, 1, 0}, stepOffset, 45.0f, kSkin, feet, 0, user, &said);
    }

    // Walks with a constant downward push, like a game loop applying gravity every frame.
    glm::vec3 Walk(BodyId id, const glm::vec3& perFrame, int frames) {
        glm::vec3 pos(0);
        for (int i = 0; i < frames; ++i)
            pos = world.MoveCharacter(id, perFrame + glm::vec3(0, -0.05f, 0), &said);
        return pos;
    }

    static constexpr float kSkin = 0.02f;
    // What the world said of the fixture's and the test's calls, a message each, in order; the last of them.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        ForEachError(said, [&](const std::string& m) { out.push_back(m); });
        return out;
    }
    std::string LastError() const {
        auto all = Errors();
        return all.empty() ? std::string() : all.back();
    }

    PhysicsWorld world;
    std::string said; // every call the fixture and its tests make passes this
};

} // namespace kestrin::bullet::testing
