/*
 * Keeps two layer masks, solid and trigger, current as proxies enter, move or change, and uses
 * them to decide whether a filtered ray needs Bullet's moving tree at all. Those events only add
 * bits. Departures merely raise a flag, and the next ray that seems to match the masks pays for a
 * recount. A ray that matches nothing walks the fixed tree alone.
 */
#include "backends/bullet/ray_broadphase.h"

#include "backends/bullet/physics_internal.h"

namespace kestrin::bullet::detail {

namespace {

struct Visit : btDbvt::ICollide {
    explicit Visit(btBroadphaseRayCallback& cb) : cb(cb) {}
    void Process(const btDbvtNode* leaf) override { cb.process(static_cast<btBroadphaseProxy*>(leaf->data)); }
    btBroadphaseRayCallback& cb;
};

} // namespace

void RayBroadphase::Take(const btBroadphaseProxy* proxy) {
    const Body* body = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    // Shifting by a negative or too large count is undefined, so the range is checked before the
    // shift below. Such a proxy forces full walks until a recount no longer finds it.
    if (!body || body->layer < 0 || body->layer > 31) {
        unknown_ = true;
        return;
    }
    (body->trigger ? triggerLayers_ : solidLayers_) |= 1u << body->layer;
}

btBroadphaseProxy* RayBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                              int shapeType, void* userPtr, int collisionFilterGroup,
                                              int collisionFilterMask, btDispatcher* dispatcher) {
    btBroadphaseProxy* p = btDbvtBroadphase::createProxy(
        aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup, collisionFilterMask, dispatcher);
    Take(p);
    return p;
}

void RayBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
    // The bits cannot simply be cleared here, because another proxy may bear the same layer.
    recount_ = true;
}

void RayBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                            btDispatcher* dispatcher) {
    // A move brings a proxy of the fixed tree back into the moving one.
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    Take(proxy);
}

void RayBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    // The base pass may have moved settled proxies into the fixed tree, leaving their bits behind.
    recount_ = true;
}

void RayBroadphase::Retag(const btCollisionObject& object) {
    // An object outside the world has no proxy yet; createProxy takes its bits on entry.
    if (const btBroadphaseProxy* p = object.getBroadphaseHandle()) Take(p);
}

bool RayBroadphase::MovingTreeMayHit() {
    auto hits = [this] {
        return unknown_ || (solidLayers_ & rayMask_) != 0 ||
               (rayTriggers_ && (triggerLayers_ & rayMask_) != 0);
    };
    // The masks are a superset, so a miss is final even when they are stale.
    if (!hits()) return false;
    if (!recount_) return true;
    // The bits may name proxies that have left the tree since: count again from its leaves.
    struct Count : btDbvt::ICollide {
        explicit Count(RayBroadphase& bp) : bp(bp) {}
        void Process(const btDbvtNode* leaf) override {
            bp.Take(static_cast<btBroadphaseProxy*>(leaf->data));
        }
        RayBroadphase& bp;
    } count(*this);
    solidLayers_ = triggerLayers_ = 0;
    unknown_ = false;
    recount_ = false;
    // enumLeaves reads the root without a null check, and an empty tree has none.
    if (m_sets[0].m_root) btDbvt::enumLeaves(m_sets[0].m_root, count);
    return hits();
}

void RayBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                            btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                            const btVector3& aabbMax) {
    if (!filtered_ || MovingTreeMayHit()) {
        btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
        return;
    }
    Visit visit(rayCallback);
    m_sets[1].rayTestInternal(m_sets[1].m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse,
                              rayCallback.m_signs, rayCallback.m_lambda_max, aabbMin, aabbMax, stack_, visit);
}

} // namespace kestrin::bullet::detail
