#pragma once
// The physics facility's backend interface. Plain types only.
#include "platform/backend_error.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {

// What the engine asks of a physics backend (Bullet in the game). A call given an unusable argument (an
// unknown id, a layer outside 0..31, a non-finite value, an unusable shape) does nothing or falls back on a
// default, and says so in `error` (backend_error.h). A failed add returns the empty id.
class PhysicsBackend {
  public:
    virtual ~PhysicsBackend() = default;
    virtual ColliderId AddCollider(const ShapeDesc&, const Vector3& pos, const Quaternion& rot, int layer,
                                   bool isTrigger, std::uintptr_t user, std::string* error) = 0;
    virtual void Remove(ColliderId id, std::string* error) = 0;
    virtual void SetEnabled(ColliderId id, bool on, std::string* error) = 0;
    virtual void SetPose(ColliderId id, const Vector3& pos, const Quaternion& rot, std::string* error) = 0;
    virtual void SetTrigger(ColliderId id, bool trigger, std::string* error) = 0;
    virtual void SetLayer(ColliderId id, int layer, std::string* error) = 0;
    virtual void MakeBody(ColliderId id, float mass, bool useGravity, bool isKinematic,
                          std::string* error) = 0;
    virtual void SetKinematic(ColliderId id, bool k, std::string* error) = 0;
    virtual void SetUseGravity(ColliderId id, bool g, std::string* error) = 0;
    virtual void SetVelocity(ColliderId id, const Vector3& v, std::string* error) = 0;
    virtual Vector3 Velocity(ColliderId id) const = 0;
    virtual void Pose(ColliderId id, Vector3& pos, Quaternion& rot) const = 0;
    virtual void StepBodies(float dt, std::string* error) = 0;
    virtual bool Raycast(const Vector3& origin, const Vector3& dir, float length, std::uint32_t mask,
                         bool hitTriggers, RayHit& out, std::string* error) const = 0;
    virtual ColliderId AddCharacter(float radius, float height, const Vector3& center, float stepOffset,
                                    float slopeLimitDeg, float skinWidth, const Vector3& pos, int layer,
                                    std::uintptr_t user, std::string* error) = 0;
    virtual Vector3 MoveCharacter(ColliderId id, const Vector3& displacement, std::string* error) = 0;
    virtual bool IsGrounded(ColliderId id) const = 0;
    virtual void SetCharacterPosition(ColliderId id, const Vector3& pos, std::string* error) = 0;
    virtual void
    OverlappingTriggerPairs(std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& out) const = 0;
};

} // namespace kestrin
