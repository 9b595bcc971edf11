#include "backends/bullet/physics_world_impl.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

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

bool CentredPrimitive(const btCollisionShape* shape) {
    int type = shape->getShapeType();
    return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
}

enum class Quick { Yes, No, Unsure };

// Most triggers are boxes: the other body's bounding sphere settles most pairs without GJK, and a centre
// inside the box settles most of the rest.
Quick BoxAgainst(const btCollisionObject& box, const btCollisionObject& other) {
    btVector3 half = static_cast<const btBoxShape*>(box.getCollisionShape())->getHalfExtentsWithMargin();
    btVector3 center;
    btScalar radius;
    other.getCollisionShape()->getBoundingSphere(center, radius);
    btVector3 local = box.getWorldTransform().invXform(other.getWorldTransform() * center);
    btVector3 nearest(btClamped(local.x(), -half.x(), half.x()), btClamped(local.y(), -half.y(), half.y()),
                      btClamped(local.z(), -half.z(), half.z()));
    btScalar gap2 = (local - nearest).length2();
    if (gap2 > radius * radius) return Quick::No;
    if (gap2 == 0 && CentredPrimitive(other.getCollisionShape())) return Quick::Yes;
    return Quick::Unsure;
}

// Only whether the two overlap matters, not how deep: GJK answers that without the penetration solver that a
// full contact test runs. Bullet's GJK works on the shapes without their margins, which are added back here.
bool Overlapping(btCollisionWorld& world, btCollisionObject* a, btCollisionObject* b) {
    const btCollisionShape* sa = a->getCollisionShape();
    const btCollisionShape* sb = b->getCollisionShape();
    Quick quick = sa->getShapeType() == BOX_SHAPE_PROXYTYPE   ? BoxAgainst(*a, *b)
                  : sb->getShapeType() == BOX_SHAPE_PROXYTYPE ? BoxAgainst(*b, *a)
                                                              : Quick::Unsure;
    if (quick != Quick::Unsure) return quick == Quick::Yes;
    if (sa->isConvex() && sb->isConvex()) {
        auto* ca = static_cast<const btConvexShape*>(sa);
        auto* cb = static_cast<const btConvexShape*>(sb);
        btGjkEpaSolver2::sResults result;
        btVector3 guess = b->getWorldTransform().getOrigin() - a->getWorldTransform().getOrigin();
        if (btGjkEpaSolver2::Distance(ca, a->getWorldTransform(), cb, b->getWorldTransform(), guess, result))
            return result.distance < ca->getMargin() + cb->getMargin();
        if (result.status == btGjkEpaSolver2::sResults::Penetrating) return true;
    }
    TouchTest touch;
    world.contactPairTest(a, b, touch);
    return touch.touching;
}

} // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& dir, float length, std::uint32_t mask,
                           bool hitTriggers, RayHit& out, std::string* error) const {
    float dirLength = glm::length(dir);
    if (!detail::Finite(origin) || !std::isfinite(dirLength) || dirLength < 1e-8f || std::isnan(length)) {
        AddError(error, "Raycast: origin or direction is not usable");
        return false;
    }
    if (length <= 0 || mask == 0) return false;
    length = std::min(length, kMaxRayLength);
    glm::vec3 to = origin + dir / dirLength * length;
    RayFilter filter(ToBt(origin), ToBt(to), mask, hitTriggers);
    {
        detail::RayBroadphase::Filtered scope(impl->broadphase, mask, hitTriggers);
        impl->world.rayTest(ToBt(origin), ToBt(to), filter);
    }
    if (!filter.hasHit()) return false;
    const Body* body = BodyOf(filter.m_collisionObject);
    out.user = body ? body->user : 0;
    out.point = ToGlm(filter.m_hitPointWorld);
    btVector3 normal = filter.m_hitNormalWorld;
    out.normal = normal.length2() > 0 ? ToGlm(normal.normalized()) : glm::vec3(0);
    out.distance = float(filter.m_closestHitFraction) * length;
    return true;
}

void PhysicsWorld::OverlappingTriggerPairs(
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& out) const {
    out.clear();
    // The broadphase already holds every pair whose bounds overlap and that has a moving side (static
    // colliders are kept from pairing with each other); only those with a trigger need the exact test.
    using Found = Impl::TriggerPair;
    std::vector<Found>& found = impl->triggerPairs;
    found.clear();
    // Pairs are added as bounds move but only dropped here; without this a paused game collects stale ones.
    // The broadphase lists the proxies added or moved since its last pass (a step makes one): with none, a
    // second pass would find nothing new, and would only cycle every proxy the step touched out to the
    // fixed tree and back into the moving one at the next move (two tree operations each, every frame).
    btDbvtBroadphase& bp = impl->broadphase;
    if (bp.m_stageRoots[bp.m_stageCurrent]) bp.calculateOverlappingPairs(&impl->dispatcher);
    btBroadphasePairArray& pairs = impl->world.getPairCache()->getOverlappingPairArray();
    // The broadphase's pairs bound the result: room for them (with a margin) is kept from frame to frame.
    if (found.capacity() < std::size_t(pairs.size())) found.reserve(std::size_t(pairs.size()) * 2);
    for (int i = 0; i < pairs.size(); ++i) {
        const btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
        const btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
        if (!TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) continue;
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        const Body* ba = BodyOf(a);
        const Body* bb = BodyOf(b);
        if (!ba || !bb || (!ba->trigger && !bb->trigger) || (!ba->Moving() && !bb->Moving())) continue;
        // Trigger first; between two triggers, the lower id.
        if (!ba->trigger || (bb->trigger && bb->id < ba->id)) {
            std::swap(a, b);
            std::swap(ba, bb);
        }
        if (Overlapping(impl->world, a, b)) found.push_back({ba->id, bb->id, ba->user, bb->user});
    }
    std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) {
        return x.first != y.first ? x.first < y.first : x.second < y.second;
    });
    if (out.capacity() < found.size()) out.reserve(std::max<std::size_t>(found.size() * 2, 256));
    for (const Found& f : found)
        out.emplace_back(f.firstUser, f.secondUser);
}

} // namespace kestrin::bullet
