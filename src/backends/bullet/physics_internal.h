#pragma once
// Shared by the physics world's translation units; never included by the engine.
#include "backends/bullet/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>

namespace kestrin::bullet::detail {

inline btVector3 ToBt(const glm::vec3& v) { return {btScalar(v.x), btScalar(v.y), btScalar(v.z)}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion ToBt(const glm::quat& q) {
    return {btScalar(q.x), btScalar(q.y), btScalar(q.z), btScalar(q.w)};
}
inline glm::quat ToGlm(const btQuaternion& q) {
    return {float(q.w()), float(q.x()), float(q.y()), float(q.z())};
}

inline bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
inline bool Finite(const glm::quat& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

enum class Motion { Static, Dynamic, Kinematic, Character };

// Broadphase groups: static colliders never pair with each other, so every pair the broadphase keeps has a
// moving side, which is exactly what the trigger pass needs.
inline constexpr int kStaticGroup = 1 << 1;
inline constexpr int kMovingGroup = 1 << 0;

// A collision shape with the storage it points into.
struct OwnedShape {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
    std::vector<btScalar> meshVertices;
    std::vector<int> meshIndices;
    std::unique_ptr<btConvexHullShape> hull; // what a mesh collides as once it is dynamic
    bool IsMesh() const { return meshInterface != nullptr; }
};

struct CharacterState {
    float radius = 0.5f;
    float height = 2.0f;
    float stepOffset = 0.3f;
    float cosSlopeLimit = 0.7f;
    float skin = 0.01f;
    glm::vec3 center{0};
    glm::vec3 position{0};
    bool grounded = false;
    std::uint32_t flags = 0;
};

struct Body {
    BodyId id;
    std::uintptr_t user = 0;
    int layer = 0;
    bool trigger = false;
    bool enabled = true;
    Motion motion = Motion::Static;
    glm::vec3 center{0};
    float mass = 1;
    bool useGravity = true;
    OwnedShape shape;
    std::unique_ptr<btCollisionObject> object; // a btRigidBody once dynamic or kinematic
    CharacterState character;

    bool Moving() const { return motion != Motion::Static; }
    btRigidBody* Rigid() const { return btRigidBody::upcast(object.get()); }
};

inline Body* BodyOf(const btCollisionObject* object) {
    return object ? static_cast<Body*>(object->getUserPointer()) : nullptr;
}

// Builds the shape, or returns an empty shape with the reason in error.
OwnedShape BuildShape(const ShapeDesc& desc, std::string& error);
// The convex hull of a mesh, for a mesh collider made dynamic.
std::unique_ptr<btConvexHullShape> BuildHull(const OwnedShape& mesh);

} // namespace kestrin::bullet::detail
