/*
 * Declares the calls by which the engine creates shapes, moves them, steps bodies and queries the
 * result; it holds no state of its own. AddCollider and AddCharacter hand out the id that the
 * per-collider calls take, so MakeBody can only follow an add. Results come back as return values
 * or through out parameters, not callbacks.
 */
#pragma once
// The physics facility's backend interface. Plain types only.
#include "platform/types.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrin {

// What the engine asks of a physics backend (Bullet in the game). A failed add returns the empty id.
class PhysicsBackend {
  public:
    // Virtual because PhysicsSystem owns the backend through a pointer to this base and destroys
    // it that way.
    virtual ~PhysicsBackend() = default;
    virtual ColliderId AddCollider(const ShapeDesc&, const Vector3& pos, const Quaternion& rot, int layer,
                                   bool isTrigger, std::uintptr_t user) = 0;
    virtual void Remove(ColliderId id) = 0;
    virtual void SetEnabled(ColliderId id, bool on) = 0;
    virtual void SetPose(ColliderId id, const Vector3& pos, const Quaternion& rot) = 0;
    virtual void SetTrigger(ColliderId id, bool trigger) = 0;
    virtual void SetLayer(ColliderId id, int layer) = 0;
    virtual void MakeBody(ColliderId id, float mass, bool useGravity, bool isKinematic) = 0;
    virtual void SetKinematic(ColliderId id, bool k) = 0;
    virtual void SetUseGravity(ColliderId id, bool g) = 0;
    virtual void SetVelocity(ColliderId id, const Vector3& v) = 0;
    virtual Vector3 Velocity(ColliderId id) const = 0;
    virtual void Pose(ColliderId id, Vector3& pos, Quaternion& rot) const = 0;
    virtual void StepBodies(float dt) = 0;
    // The mask has one bit a layer: the default in PhysicsSystem, ~(1u << 2), asks for every layer
    // but 2.
    virtual bool Raycast(const Vector3& origin, const Vector3& dir, float length, std::uint32_t mask,
                         bool hitTriggers, RayHit& out) const = 0;
    // Unlike AddCollider it takes no rotation and no trigger flag; the slope limit is in degrees.
    virtual ColliderId AddCharacter(float radius, float height, const Vector3& center, float stepOffset,
                                    float slopeLimitDeg, float skinWidth, const Vector3& pos, int layer,
                                    std::uintptr_t user) = 0;
    virtual Vector3 MoveCharacter(ColliderId id, const Vector3& displacement) = 0;
    virtual bool IsGrounded(ColliderId id) const = 0;
    virtual void SetCharacterPosition(ColliderId id, const Vector3& pos) = 0;
    virtual void
    OverlappingTriggerPairs(std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& out) const = 0;
};

} // namespace kestrin
