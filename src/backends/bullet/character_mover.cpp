#include "backends/bullet/character_mover.h"

#include <algorithm>
#include <optional>

namespace kestrin::bullet::detail {
namespace {

constexpr int kMaxSlides = 4;
constexpr int kMaxDepenetration = 4;
constexpr float kMinMove = 1e-5f;
constexpr float kTolerance = 1e-3f;
// Below this the approach is treated as grazing, so the skin back-off stays bounded.
constexpr float kMinApproach = 0.1f;
// Normals with |y| past this belong to floors or ceilings rather than walls.
constexpr float kFaceUp = 0.01f;
// How far beside an edge contact the surface is probed, and from how high.
constexpr float kEdgeProbe = 0.03f;
constexpr float kEdgeProbeHeight = 0.1f;
// Normals closer than this (about 6 degrees) belong to the same face.
constexpr float kSameFace = 0.995f;

bool Solid(const btCollisionObject* object, const btCollisionObject* self) {
    if (object == self) return false;
    const Body* body = BodyOf(object);
    return body && !body->trigger;
}

struct Hit {
    bool hit = false;
    float distance = 0;
    glm::vec3 normal{0};
    glm::vec3 point{0};
};

class SweepCallback : public btCollisionWorld::ConvexResultCallback {
  public:
    SweepCallback(const btCollisionObject* self, const btVector3& dir) : self(self), dir(dir) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Solid(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorld) override {
        btVector3 n = normalInWorld ? result.m_hitNormalLocal
                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                          result.m_hitNormalLocal;
        // A surface the capsule is moving away from is not in its way.
        if (n.dot(dir) >= 0) return m_closestHitFraction;
        m_closestHitFraction = result.m_hitFraction;
        normal = n;
        point = result.m_hitPointLocal;
        return result.m_hitFraction;
    }
    const btCollisionObject* self;
    btVector3 dir;
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
};

class PenetrationCallback : public btCollisionWorld::ContactResultCallback {
  public:
    explicit PenetrationCallback(const btCollisionObject* self) : self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Solid(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
    }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        if (point.getDistance() >= deepest) return 0;
        deepest = point.getDistance();
        // The normal points from B towards A.
        push = a->getCollisionObject() == self ? point.m_normalWorldOnB : -point.m_normalWorldOnB;
        return 0;
    }
    const btCollisionObject* self;
    btScalar deepest = 0;
    btVector3 push{0, 0, 0};
};

class RayProbe : public btCollisionWorld::ClosestRayResultCallback {
  public:
    RayProbe(const btVector3& from, const btVector3& to, const btCollisionObject* self)
        : ClosestRayResultCallback(from, to), self(self) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return Solid(static_cast<const btCollisionObject*>(proxy->m_clientObject), self);
    }
    const btCollisionObject* self;
};

struct Attempt {
    glm::vec3 center{0};
    std::uint32_t flags = kCharacterNone;
    bool onWalkable = false;
    bool badLanding = false; // a stepped move came down on something that is not walkable
};

class Mover {
  public:
    Mover(btCollisionWorld& world, btCollisionObject& self, const CharacterState& c)
        : world(world), self(self), shape(*static_cast<const btConvexShape*>(self.getCollisionShape())),
          c(c) {}

    glm::vec3 Depenetrate(glm::vec3 center) const {
        for (int i = 0; i < kMaxDepenetration; ++i) {
            self.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
            PenetrationCallback contacts(&self);
            world.contactTest(&self, contacts);
            if (contacts.deepest > -0.1f * kTolerance) break;
            center += ToGlm(contacts.push) * (float(-contacts.deepest) + kTolerance);
        }
        return center;
    }

    Attempt Try(glm::vec3 p, const glm::vec3& d, float stepUp) const {
        Attempt a;
        float ledgeLimit = p.y - 0.5f * c.height + c.stepOffset + kTolerance;
        float rise = std::max(d.y, 0.0f) + stepUp;
        float risen = 0;
        if (rise > kMinMove) {
            Hit h = Sweep(p, {0, rise, 0});
            risen = h.hit ? Travel(h, {0, 1, 0}, rise) : rise;
            if (h.hit) a.flags |= h.normal.y < -kFaceUp ? kCharacterAbove : kCharacterSides;
            p.y += risen;
        }
        float stepped = std::clamp(risen - std::max(d.y, 0.0f), 0.0f, stepUp);
        p = Across(p, {d.x, 0, d.z}, ledgeLimit, a.flags);
        float fall = stepped + std::max(-d.y, 0.0f);
        if (fall > kMinMove || d.y < 0) p = Down(p, fall, stepUp == 0, ledgeLimit, a);
        a.center = p;
        return a;
    }

  private:
    Hit Sweep(const glm::vec3& from, const glm::vec3& delta) const {
        float len = glm::length(delta);
        if (len < kMinMove) return {};
        btVector3 a = ToBt(from), b = ToBt(from + delta);
        SweepCallback result(&self, ToBt(delta / len));
        world.convexSweepTest(&shape, btTransform(btQuaternion::getIdentity(), a),
                              btTransform(btQuaternion::getIdentity(), b), result);
        if (!result.hasHit()) return {};
        Hit h;
        h.hit = true;
        h.distance = float(result.m_closestHitFraction) * len;
        h.normal = glm::normalize(ToGlm(result.normal));
        h.point = ToGlm(result.point);
        return h;
    }

    // How far to go along dir before the hit, leaving the skin between capsule and surface.
    float Travel(const Hit& h, const glm::vec3& dir, float maxTravel) const {
        float approach = std::max(-glm::dot(dir, h.normal), kMinApproach);
        return std::clamp(h.distance - c.skin / approach, 0.0f, maxTravel);
    }

    struct Face {
        glm::vec3 point;
        glm::vec3 normal;
    };

    // The face just past the contact, away from the capsule's axis. The rim of a ledge reports a tilted
    // normal and a blurred point, but the capsule stands on the face beyond it, at that face's height.
    std::optional<Face> FaceBeyond(const Hit& h, const glm::vec3& center) const {
        glm::vec3 outward(h.point.x - center.x, 0, h.point.z - center.z);
        float len = glm::length(outward);
        glm::vec3 probe = h.point + (len > 1e-4f ? outward / len * kEdgeProbe : glm::vec3(0));
        btVector3 from = ToBt(probe + glm::vec3(0, kEdgeProbeHeight, 0));
        btVector3 to = ToBt(probe - glm::vec3(0, kEdgeProbeHeight, 0));
        RayProbe ray(from, to, &self);
        world.rayTest(from, to, ray);
        if (!ray.hasHit()) return std::nullopt;
        return Face{ToGlm(ray.m_hitPointWorld), glm::normalize(ToGlm(ray.m_hitNormalWorld))};
    }

    bool Walkable(const Hit& h, const glm::vec3& center) const {
        if (h.normal.y >= c.cosSlopeLimit) return true;
        if (h.normal.y <= kFaceUp) return false;
        std::optional<Face> face = FaceBeyond(h, center);
        return face && face->normal.y >= c.cosSlopeLimit;
    }

    // What a move may ride up on: walkable ground up to the step offset above the feet, and past that only a
    // walkable incline (a real face), never the rim of a ledge that is too high.
    bool Climbable(const Hit& h, const glm::vec3& center, float ledgeLimit) const {
        if (h.normal.y <= kFaceUp) return false;
        std::optional<Face> face = FaceBeyond(h, center);
        float height = face ? face->point.y : h.point.y;
        if (height <= ledgeLimit)
            return h.normal.y >= c.cosSlopeLimit || (face && face->normal.y >= c.cosSlopeLimit);
        return face && h.normal.y >= c.cosSlopeLimit && glm::dot(face->normal, h.normal) > kSameFace;
    }

    // Horizontal slide. What cannot be climbed is a wall: its normal is laid flat so the slide never rises on
    // it.
    glm::vec3 Across(glm::vec3 p, glm::vec3 move, float ledgeLimit, std::uint32_t& flags) const {
        glm::vec3 previous(0);
        for (int i = 0; i < kMaxSlides; ++i) {
            float len = glm::length(move);
            if (len < kMinMove) break;
            Hit h = Sweep(p, move);
            if (!h.hit) {
                p += move;
                break;
            }
            glm::vec3 dir = move / len;
            float travel = Travel(h, dir, len);
            p += dir * travel;
            glm::vec3 n = h.normal;
            if (Climbable(h, p, ledgeLimit)) {
                flags |= kCharacterBelow;
            } else {
                flags |= h.normal.y < -kFaceUp ? kCharacterAbove : kCharacterSides;
                n.y = 0;
                if (glm::length(n) < 1e-4f) break;
                n = glm::normalize(n);
            }
            glm::vec3 rest = dir * (len - travel);
            rest -= n * glm::dot(rest, n);
            // Two walls at once: only the crease between them is free.
            if (i > 0 && glm::dot(rest, previous) < 0) {
                glm::vec3 crease = glm::cross(previous, n);
                float creaseLen = glm::length(crease);
                if (creaseLen < 1e-4f) break;
                crease /= creaseLen;
                rest = crease * glm::dot(rest, crease);
            }
            previous = n;
            move = rest;
        }
        return p;
    }

    // Downward move that also feels for ground within the skin. Not walkable ground is slid down, except on a
    // stepped attempt, which is rejected instead, as it is when it comes down on a rim higher than the step
    // offset.
    glm::vec3 Down(glm::vec3 p, float fall, bool allowSlide, float ledgeLimit, Attempt& a) const {
        glm::vec3 move(0, -fall, 0);
        float probe = c.skin + kTolerance;
        for (int i = 0; i < kMaxSlides; ++i) {
            float len = glm::length(move);
            glm::vec3 dir = len > kMinMove ? move / len : glm::vec3(0, -1, 0);
            Hit h = Sweep(p, dir * (len + probe));
            if (!h.hit) {
                p += move;
                break;
            }
            float travel = Travel(h, dir, len);
            p += dir * travel;
            a.flags |= h.normal.y > kFaceUp ? kCharacterBelow : kCharacterSides;
            if (allowSlide ? Walkable(h, p) : Climbable(h, p, ledgeLimit)) {
                a.onWalkable = true;
                break;
            }
            if (!allowSlide) {
                a.badLanding = true;
                break;
            }
            glm::vec3 rest = dir * (len - travel);
            rest -= h.normal * glm::dot(rest, h.normal);
            if (glm::length(rest) < kMinMove) break;
            move = rest;
        }
        return p;
    }

    btCollisionWorld& world;
    btCollisionObject& self;
    const btConvexShape& shape;
    const CharacterState& c;
};

} // namespace

MoveOutcome MoveCapsule(btCollisionWorld& world, btCollisionObject& self, const CharacterState& c,
                        const glm::vec3& d) {
    Mover mover(world, self, c);
    glm::vec3 start = mover.Depenetrate(c.position + c.center);
    bool step = c.grounded && c.stepOffset > 0 && (std::abs(d.x) > kMinMove || std::abs(d.z) > kMinMove);
    Attempt a = mover.Try(start, d, step ? c.stepOffset : 0);
    if (step && a.badLanding) a = mover.Try(start, d, 0);
    self.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(a.center)));
    return {a.center, d.y < 0 && a.onWalkable, a.flags};
}

} // namespace kestrin::bullet::detail
