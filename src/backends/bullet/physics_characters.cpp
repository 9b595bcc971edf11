/*
 * Creates upright capsule characters, moves them through the world and reports what their last
 * move found. CharacterState holds the position without the centre offset, and the collision
 * object is placed from it at position plus centre. MoveCharacter passes the state to MoveCapsule,
 * stores the outcome, then updates the object so that later queries and steps meet the capsule at
 * its new place. IsGrounded and LastMoveFlags only read that stored outcome and test nothing
 * themselves.
 */
#include "backends/bullet/character_mover.h"
#include "backends/bullet/physics_world_impl.h"

#include <algorithm>
#include <cmath>

namespace kestrin::bullet {

using detail::Body;
using detail::Motion;
using detail::ToBt;

namespace {

// Sweeps need a gap to start from; a thinner skin is raised to this.
constexpr float kMinSkin = 0.001f;
constexpr float kDeg2Rad = 0.017453292519943295f;

// Copies the stored position to the collision object, always unrotated. A disabled character has
// no bounds in the broadphase to refresh; AddToWorld takes them from this transform when it is
// enabled again.
void PlaceCharacter(btCollisionWorld& world, Body& body) {
    const detail::CharacterState& c = body.character;
    body.object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(c.position + c.center)));
    if (body.enabled) world.updateSingleAabb(body.object.get());
}

} // namespace

// A bad radius, height, position, centre or layer returns an empty id and adds nothing. A bad step
// offset, slope limit or skin width is reported and replaced, and the character is still made.
BodyId PhysicsWorld::AddCharacter(float radius, float height, const glm::vec3& center, float stepOffset,
                                  float slopeLimitDeg, float skinWidth, const glm::vec3& pos, int layer,
                                  std::uintptr_t user, std::string* error) {
    if (!std::isfinite(radius) || radius <= 0 || !std::isfinite(height)) {
        AddError(error, "AddCharacter: radius " + std::to_string(radius) + " and height " +
                            std::to_string(height) + " do not make a capsule");
        return {};
    }
    if (!detail::Finite(pos) || !detail::Finite(center)) {
        AddError(error, "AddCharacter: position or centre is not finite");
        return {};
    }
    if (!ValidLayer(layer)) {
        AddError(error, "AddCharacter: layer " + std::to_string(layer) + " is outside 0..31");
        return {};
    }
    if (!std::isfinite(stepOffset) || stepOffset < 0) {
        AddError(error,
                 "AddCharacter: step offset " + std::to_string(stepOffset) + " is not usable; using 0");
        stepOffset = 0;
    }
    if (!std::isfinite(slopeLimitDeg)) {
        AddError(error, "AddCharacter: slope limit is not finite; using 45");
        slopeLimitDeg = 45;
    }
    if (!std::isfinite(skinWidth)) {
        AddError(error, "AddCharacter: skin width is not finite; using " + std::to_string(kMinSkin));
        skinWidth = kMinSkin;
    }

    auto body = std::make_unique<Body>();
    body->motion = Motion::Character;
    body->user = user;
    body->layer = layer;
    detail::CharacterState& c = body->character;
    c.radius = radius;
    // The height includes both round caps, so it cannot be below two radii: radius 0.5 with height
    // 0.8 becomes 1.0, which is a sphere.
    c.height = std::max(height, 2 * radius);
    c.center = center;
    c.stepOffset = stepOffset;
    // Stored as a cosine, so a steeper limit is a smaller number: 60 degrees gives 0.5. The clamp
    // keeps it between 1 for flat ground and 0 for a vertical wall.
    c.cosSlopeLimit = std::cos(std::clamp(slopeLimitDeg, 0.0f, 90.0f) * kDeg2Rad);
    c.skin = std::clamp(skinWidth, kMinSkin, radius * 0.5f);
    c.position = pos;
    // Bullet wants the length of the cylinder between the caps, not the full height: radius 0.5
    // and height 2 pass 1.
    body->shape.shape = std::make_unique<btCapsuleShape>(radius, c.height - 2 * radius);
    body->object = std::make_unique<btCollisionObject>();
    body->object->setCollisionShape(body->shape.shape.get());
    // This is a plain collision object, not a btRigidBody, so the step never integrates it and
    // only the calls here move it.
    body->object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);
    body->object->setActivationState(DISABLE_DEACTIVATION);
    body->object->setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos + center)));
    return impl->Adopt(std::move(body));
}

// Returns where the character ended up. Refused moves return the body's present position, and an
// unknown id returns zero.
glm::vec3 PhysicsWorld::MoveCharacter(BodyId id, const glm::vec3& displacement, std::string* error) {
    Body* body = impl->Find(id, "MoveCharacter", error);
    if (!body) return glm::vec3(0);
    detail::CharacterState& c = body->character;
    if (body->motion != Motion::Character) {
        AddError(error, Call("MoveCharacter", id) + ": not a character body");
        glm::vec3 pos;
        glm::quat rot;
        Pose(id, pos, rot);
        return pos;
    }
    if (!body->enabled) {
        AddError(error, Call("MoveCharacter", id) + ": the character is disabled and does not move");
        return c.position;
    }
    if (!detail::Finite(displacement)) {
        AddError(error, Call("MoveCharacter", id) + ": displacement is not finite");
        return c.position;
    }
    detail::MoveOutcome outcome = detail::MoveCapsule(impl->world, *body->object, c, displacement);
    // The outcome is the capsule's centre, so the offset comes off again: a centre at y = 3 with
    // an offset of 1 stores y = 2.
    c.position = outcome.center - c.center;
    c.grounded = outcome.grounded;
    c.flags = outcome.flags;
    PlaceCharacter(impl->world, *body);
    return c.position;
}

bool PhysicsWorld::IsGrounded(BodyId id) const {
    const Body* body = impl->Find(id);
    return body && body->motion == Motion::Character && body->character.grounded;
}

std::uint32_t PhysicsWorld::LastMoveFlags(BodyId id) const {
    const Body* body = impl->Find(id);
    return body && body->motion == Motion::Character ? body->character.flags : kCharacterNone;
}

// Puts the character there directly, without a sweep. The grounded state and flags keep the last
// move's values until the next MoveCharacter.
void PhysicsWorld::SetCharacterPosition(BodyId id, const glm::vec3& pos, std::string* error) {
    Body* body = impl->Find(id, "SetCharacterPosition", error);
    if (!body) return;
    if (body->motion != Motion::Character) {
        AddError(error, Call("SetCharacterPosition", id) + ": not a character body");
        return;
    }
    if (!detail::Finite(pos)) {
        AddError(error, Call("SetCharacterPosition", id) + ": position is not finite");
        return;
    }
    body->character.position = pos;
    PlaceCharacter(impl->world, *body);
}

} // namespace kestrin::bullet
