#pragma once
// The broadphase, able to leave its moving tree out of a ray that could hit nothing there.
//
// A ray's filter turns bodies away by layer and trigger flag only after the tree has found them. In a crowd
// every character sits in the moving tree on a layer rays ignore, so each surface probe would walk that
// whole tree for nothing. The broadphase keeps, for the proxies that may be in the moving tree, which layers
// they bear as solid bodies and as triggers; a ray whose filter accepts none of them walks only the fixed
// tree. The proxies it visits there, in their order, are the ones the full walk would have accepted.
#include <btBulletCollisionCommon.h>

#include <cstdint>

namespace kestrin::bullet::detail {

class RayBroadphase : public btDbvtBroadphase {
  public:
    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;

    // A body's layer or trigger flag changed in place: its proxy's bits are taken again.
    void Retag(const btCollisionObject& object);

    // The filter of the ray about to be cast (a layer mask, and whether triggers count); while none is
    // set, every ray walks both trees.
    class Filtered {
      public:
        Filtered(RayBroadphase& bp, std::uint32_t mask, bool hitTriggers) : bp_(bp) {
            bp_.rayMask_ = mask;
            bp_.rayTriggers_ = hitTriggers;
            bp_.filtered_ = true;
        }
        ~Filtered() { bp_.filtered_ = false; }
        Filtered(const Filtered&) = delete;
        Filtered& operator=(const Filtered&) = delete;

      private:
        RayBroadphase& bp_;
    };

  private:
    void Take(const btBroadphaseProxy* proxy);
    bool MovingTreeMayHit();

    // Layers of the moving tree's proxies, solid and trigger: a superset of what the tree holds, exact again
    // after each recount. Proxies only leave the moving tree in the pair pass, so the recount waits for one.
    std::uint32_t solidLayers_ = 0, triggerLayers_ = 0;
    bool recount_ = false;
    // A proxy whose body is unknown: the filter would turn it away, but it is counted as hittable.
    bool unknown_ = false;
    bool filtered_ = false;
    std::uint32_t rayMask_ = 0;
    bool rayTriggers_ = false;
    btAlignedObjectArray<const btDbvtNode*> stack_;
};

} // namespace kestrin::bullet::detail
