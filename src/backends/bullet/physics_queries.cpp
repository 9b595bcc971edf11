#include "backends/bullet/physics_world_impl.h"

#include <algorithm>
#include <cmath>

namespace kestrin::bullet {

using detail::Body;
using detail::BodyOf;
using detail::ToBt;
using detail::ToGlm;

namespace {

constexpr float kMaxRayLength = 100000.0f;

struct RayFilter : btCollisionWorld::ClosestRayResultCallback {
    RayFilter(const btVector3& from, const btVector3& to, std::uint32_t mask, bool hitTriggers)
        : ClosestRayResultCallback(from, to), mask(mask), hitTriggers(hitTriggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const Body* body = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return body && ((1u << body->layer) & mask) != 0 && (hitTriggers || !body->trigger);
    }
    std::uint32_t mask;
    bool hitTriggers;
};

struct TouchTest : btCollisionWorld::ContactResultCallback {
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (point.getDistance() <= 0) touching = true;
        return 0;
    }
    bool touching = false;
};

} // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& dir, float length, std::uint32_t mask,
                           bool hitTriggers, RayHit& out) const {
    float dirLength = glm::length(dir);
    if (!detail::Finite(origin) || !std::isfinite(dirLength) || dirLength < 1e-8f || std::isnan(length)) {
        impl->Report("Raycast: origin or direction is not usable");
        return false;
    }
    if (length <= 0 || mask == 0) return false;
    length = std::min(length, kMaxRayLength);
    glm::vec3 to = origin + dir / dirLength * length;
    RayFilter filter(ToBt(origin), ToBt(to), mask, hitTriggers);
    impl->world.rayTest(ToBt(origin), ToBt(to), filter);
    if (!filter.hasHit()) return false;
    const Body* body = BodyOf(filter.m_collisionObject);
    out.user = body ? body->user : 0;
    out.point = ToGlm(filter.m_hitPointWorld);
    btVector3 normal = filter.m_hitNormalWorld;
    out.normal = normal.length2() > 0 ? ToGlm(normal.normalized()) : glm::vec3(0);
    out.distance = float(filter.m_closestHitFraction) * length;
    return true;
}

void PhysicsWorld::OverlappingTriggerPairs(std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& out) const {
    out.clear();
    // The broadphase already holds every pair whose bounds overlap and that has a moving side (static colliders are
    // kept from pairing with each other); only those with a trigger need the exact test.
    struct Found {
        BodyId first, second;
        std::uintptr_t firstUser, secondUser;
    };
    std::vector<Found> found;
    btBroadphasePairArray& pairs = impl->world.getPairCache()->getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        auto* a = static_cast<btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
        const Body* ba = BodyOf(a);
        const Body* bb = BodyOf(b);
        if (!ba || !bb || (!ba->trigger && !bb->trigger) || (!ba->Moving() && !bb->Moving())) continue;
        // Trigger first; between two triggers, the lower id.
        if (!ba->trigger || (bb->trigger && bb->id < ba->id)) {
            std::swap(a, b);
            std::swap(ba, bb);
        }
        TouchTest touch;
        impl->world.contactPairTest(a, b, touch);
        if (touch.touching) found.push_back({ba->id, bb->id, ba->user, bb->user});
    }
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
    out.reserve(found.size());
    for (const Found& f : found) out.emplace_back(f.firstUser, f.secondUser);
}

} // namespace kestrin::bullet
