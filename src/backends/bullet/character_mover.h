#pragma once
// Collide-and-slide for a capsule character: up by the step offset, across with sliding, then down.
#include "backends/bullet/physics_internal.h"

namespace kestrin::bullet::detail {

struct MoveOutcome {
    glm::vec3 center{0}; // capsule centre after the move
    bool grounded = false;
    std::uint32_t flags = kCharacterNone;
};

// Moves the capsule of self (a character body in world) by displacement, starting from its current centre.
MoveOutcome MoveCapsule(btCollisionWorld& world, btCollisionObject& self, const CharacterState& character,
                        const glm::vec3& displacement);

} // namespace kestrin::bullet::detail
