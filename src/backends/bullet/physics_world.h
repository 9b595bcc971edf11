#pragma once
// Collision, rigid bodies, rays, triggers and character bodies on Bullet. Speaks only in ids, poses and an
// opaque user value per body, so the engine's components stay free of Bullet types.
#include "platform/physics_backend.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrin::bullet {

using kestrin::RayHit;
using kestrin::ShapeDesc;

using BodyId = ColliderId; // 0 is never a valid id

// What the last MoveCharacter touched.
enum CharacterFlags : std::uint32_t {
    kCharacterNone = 0,
    kCharacterSides = 1u << 0,
    kCharacterAbove = 1u << 1,
    kCharacterBelow = 1u << 2,
};

class PhysicsWorld final : public PhysicsBackend {
  public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Calls with bad arguments (unknown id, layer outside 0..31, non-finite pose, unusable shape) do nothing
    // or fall back as documented, and say so in error with the call and the value.

    // Colliders are static until MakeBody. Returns 0 (and reports) when the shape or pose cannot be used.
    BodyId AddCollider(const ShapeDesc& shape, const glm::vec3& pos, const glm::quat& rot, int layer,
                       bool isTrigger, std::uintptr_t user, std::string* error) override;
    void Remove(BodyId id, std::string* error) override;
    // A disabled collider or character takes part in nothing: rays, triggers, collisions, sweeps.
    void SetEnabled(BodyId id, bool enabled, std::string* error) override;
    bool IsEnabled(BodyId id) const;
    // Teleport. On a character the rotation is ignored (characters stay upright).
    void SetPose(BodyId id, const glm::vec3& pos, const glm::quat& rot, std::string* error) override;
    void SetTrigger(BodyId id, bool isTrigger, std::string* error) override;
    void SetLayer(BodyId id, int layer, std::string* error) override;

    // Turns the collider into a rigid body; a kinematic one is moved only by SetPose. Calling it again
    // updates the settings. A mesh collider that becomes dynamic collides as the convex hull of its vertices.
    void MakeBody(BodyId id, float mass, bool useGravity, bool isKinematic, std::string* error) override;
    void SetKinematic(BodyId id, bool isKinematic, std::string* error) override;
    void SetUseGravity(BodyId id, bool useGravity, std::string* error) override;
    void SetVelocity(BodyId id, const glm::vec3& velocity, std::string* error) override;
    glm::vec3 Velocity(BodyId id) const override;
    void Pose(BodyId id, glm::vec3& pos, glm::quat& rot) const override;
    // Integrates dynamic bodies in sub-steps of at most 1/60 s. dt <= 0 (paused) moves nothing.
    void StepBodies(float dt, std::string* error) override;

    // Nearest hit along dir within length (an infinite length is capped at 100 km). A collider is hit when
    // (1u << layer) & mask; triggers only when hitTriggers.
    bool Raycast(const glm::vec3& origin, const glm::vec3& dir, float length, std::uint32_t mask,
                 bool hitTriggers, RayHit& out, std::string* error) const override;
    void SetRaysHitTriggers(bool hit) { raysHitTriggers = hit; }
    bool Raycast(const glm::vec3& origin, const glm::vec3& dir, float length, std::uint32_t mask, RayHit& out,
                 std::string* error) const {
        return Raycast(origin, dir, length, mask, raysHitTriggers, out, error);
    }

    // A capsule (radius, full height along Y, centre offset from the position) moved only by MoveCharacter.
    // It keeps skinWidth of clearance from what it touches; IsGrounded means walkable ground was within that
    // clearance below after a move with a downward component. Returns 0 (and reports) when radius or position
    // are unusable.
    BodyId AddCharacter(float radius, float height, const glm::vec3& center, float stepOffset,
                        float slopeLimitDeg, float skinWidth, const glm::vec3& pos, int layer,
                        std::uintptr_t user, std::string* error) override;
    glm::vec3 MoveCharacter(BodyId id, const glm::vec3& displacement, std::string* error) override;
    bool IsGrounded(BodyId id) const override;
    std::uint32_t LastMoveFlags(BodyId id) const; // CharacterFlags of the last move
    void SetCharacterPosition(BodyId id, const glm::vec3& pos, std::string* error) override;

    // Pairs (trigger, other) currently overlapping where at least one side is a character or a dynamic or
    // kinematic body. When both sides are triggers the lower id comes first. Sorted by the ids of (first,
    // second).
    void OverlappingTriggerPairs(std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& out) const override;

    std::size_t BodyCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    bool raysHitTriggers = true;
};

} // namespace kestrin::bullet
