#pragma once
// The state behind PhysicsWorld, shared by its translation units.
#include "backends/bullet/physics_internal.h"
#include "backends/bullet/ray_broadphase.h"

#include <string>
#include <unordered_map>

namespace kestrin::bullet {

namespace detail {

// Contacts are only worth computing where the solver will use them: between a dynamic body and something
// solid. Triggers and characters answer through their own queries.
class FilteringDispatcher : public btCollisionDispatcher {
  public:
    using btCollisionDispatcher::btCollisionDispatcher;
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
};

} // namespace detail

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    detail::FilteringDispatcher dispatcher{&config};
    detail::RayBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::unordered_map<BodyId, std::unique_ptr<detail::Body>> bodies;
    std::uint32_t nextId = 1; // ids are never reused, so a stale id cannot reach a newer body
    // The trigger pass's pairs, kept so that a steady pass allocates nothing.
    struct TriggerPair {
        BodyId first, second;
        std::uintptr_t firstUser, secondUser;
    };
    std::vector<TriggerPair> triggerPairs;

    Impl();
    // The body, or null having said that the call names none.
    detail::Body* Find(BodyId id, const char* call, std::string* error);
    const detail::Body* Find(BodyId id) const;
    BodyId Adopt(std::unique_ptr<detail::Body> body);

    void AddToWorld(detail::Body& body);
    void RemoveFromWorld(detail::Body& body);
    // Rebuilds the Bullet object after a change of motion or trigger state, keeping pose and velocity.
    void Rebuild(detail::Body& body);
    // Bodies asleep on a collider that goes away or moves would otherwise hang in the air.
    void WakeAround(const detail::Body& body);
    void SetObjectTransform(detail::Body& body, const btTransform& t);
};

bool ValidLayer(int layer);
// "Name(id)", how reports name the call they are about.
inline std::string Call(const char* name, BodyId id) {
    return std::string(name) + "(" + std::to_string(id.value) + ")";
}
glm::quat UnitOrIdentity(const glm::quat& q);

} // namespace kestrin::bullet
