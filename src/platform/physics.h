#pragma once
// Physics facility: colliders, trigger notifications, ray casts, the character body and physics bodies.
// The work is done by a backend (Bullet in the game); components only see these classes.
#include "platform/engine.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace kestrin {

struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, Mesh } kind = Kind::Box;
    Vector3 center{0};
    Vector3 size{1};
    float radius = 0.5f;
    float height = 2.0f;
    std::vector<Vector3> vertices;
    std::vector<std::uint32_t> indices;
};

struct BackendHit {
    std::uintptr_t user = 0;
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;
};

// What the engine asks of a physics backend. Ids are never 0.
class PhysicsBackend {
  public:
    virtual ~PhysicsBackend() = default;
    virtual std::uint32_t AddCollider(const ShapeDesc&, const Vector3& pos, const Quaternion& rot, int layer,
                                      bool isTrigger, std::uintptr_t user) = 0;
    virtual void Remove(std::uint32_t id) = 0;
    virtual void SetEnabled(std::uint32_t id, bool on) = 0;
    virtual void SetPose(std::uint32_t id, const Vector3& pos, const Quaternion& rot) = 0;
    virtual void SetTrigger(std::uint32_t id, bool trigger) = 0;
    virtual void SetLayer(std::uint32_t id, int layer) = 0;
    virtual void MakeBody(std::uint32_t id, float mass, bool useGravity, bool isKinematic) = 0;
    virtual void SetKinematic(std::uint32_t id, bool k) = 0;
    virtual void SetUseGravity(std::uint32_t id, bool g) = 0;
    virtual void SetVelocity(std::uint32_t id, const Vector3& v) = 0;
    virtual Vector3 Velocity(std::uint32_t id) const = 0;
    virtual void Pose(std::uint32_t id, Vector3& pos, Quaternion& rot) const = 0;
    virtual void StepBodies(float dt) = 0;
    virtual bool Raycast(const Vector3& origin, const Vector3& dir, float length, std::uint32_t mask,
                         bool hitTriggers, BackendHit& out) const = 0;
    virtual std::uint32_t AddCharacter(float radius, float height, const Vector3& center, float stepOffset,
                                       float slopeLimitDeg, float skinWidth, const Vector3& pos, int layer,
                                       std::uintptr_t user) = 0;
    virtual Vector3 MoveCharacter(std::uint32_t id, const Vector3& displacement) = 0;
    virtual bool IsGrounded(std::uint32_t id) const = 0;
    virtual void SetCharacterPosition(std::uint32_t id, const Vector3& pos) = 0;
    virtual void
    OverlappingTriggerPairs(std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& out) const = 0;
};

class Collider : public Component {
    KESTRIN_COMPONENT(Collider)
  public:
    bool isTrigger = false;
    Vector3 center{0};

    virtual ShapeDesc Shape() const = 0;
    Bounds bounds() const; // world box
    std::uint32_t backendId() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void SetTrigger(bool t);
    // Engine internals.
    void SyncPose();
    void SetBackendId(std::uint32_t id) { id_ = id; }
    Vector3 syncedPosition{std::numeric_limits<float>::quiet_NaN()};
    Quaternion syncedRotation{1, 0, 0, 0};
    Vector3 syncedScale{1};

  protected:
    std::uint32_t id_ = 0;
};

class BoxCollider : public Collider {
    KESTRIN_COMPONENT(BoxCollider)
  public:
    Vector3 size{1};
    ShapeDesc Shape() const override;
};

class SphereCollider : public Collider {
    KESTRIN_COMPONENT(SphereCollider)
  public:
    float radius = 0.5f;
    ShapeDesc Shape() const override;
};

class CapsuleCollider : public Collider {
    KESTRIN_COMPONENT(CapsuleCollider)
  public:
    float radius = 0.5f;
    float height = 2.0f;
    ShapeDesc Shape() const override;
};

// Static triangle mesh: vertices in local coordinates, three indices a triangle.
class MeshCollider : public Collider {
    KESTRIN_COMPONENT(MeshCollider)
  public:
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    ShapeDesc Shape() const override;
};

enum class CollisionFlags { None = 0, Sides = 1, Above = 2, Below = 4 };

// A capsule moved only by Move, with collide-and-slide, a step offset and a slope limit.
class CharacterBody : public Collider {
    KESTRIN_COMPONENT(CharacterBody)
  public:
    float radius = 0.5f;
    float height = 2.0f;
    float stepOffset = 0.3f;
    float slopeLimit = 45.0f;
    float skinWidth = 0.08f;

    ShapeDesc Shape() const override;
    // Moves by the displacement; the grounded flag is set by this move.
    void Move(const Vector3& displacement);
    bool isGrounded() const { return grounded_; }
    Vector3 velocity() const { return velocity_; }
    void OnEnable() override;
    void OnDisable() override;
    // The object was moved by code: the body follows.
    void Teleport(const Vector3& pos);

  private:
    bool grounded_ = false;
    Vector3 velocity_{0};
};

class PhysicsBody : public Component {
    KESTRIN_COMPONENT(PhysicsBody)
  public:
    float mass = 1.0f;
    bool useGravity = true;
    bool isKinematic = false;

    void SetKinematic(bool k);
    Vector3 velocity() const;
    void SetVelocity(const Vector3& v);
    void OnEnable() override;
    // Engine internals.
    Collider* collider() const;
    bool attached = false;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

class PhysicsSystem : public EngineSystem {
  public:
    static constexpr std::uint32_t kIgnoreRaycastLayer = 2;
    static constexpr std::uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

    void SetBackend(std::unique_ptr<PhysicsBackend> b) { backend_ = std::move(b); }
    PhysicsBackend* backend() const { return backend_.get(); }
    bool queriesHitTriggers = true;

    bool Raycast(const Vector3& origin, const Vector3& dir, RaycastHit& hit, float maxDistance,
                 std::uint32_t mask = kDefaultRaycastLayers,
                 QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal) const;

    void Add(Collider& c);
    void Remove(Collider& c);
    // A disabled or destroyed collider leaves its contacts without a leave notification.
    void ForgetContacts(Collider& c);
    const std::vector<Collider*>& colliders() const { return colliders_; }
    void FramePhysics(float dt) override;

  private:
    struct Contact {
        Collider* a;
        Collider* b;
        std::weak_ptr<Component> wa, wb;
        bool operator<(const Contact& o) const { return a != o.a ? a < o.a : b < o.b; }
    };
    void Notify(Collider& self, Collider& other, int kind);
    void Trace(const Contact& k, const char* kind);
    std::unique_ptr<PhysicsBackend> backend_;
    std::vector<Collider*> colliders_;
    std::vector<Collider*> simulated_;           // bodies the backend moved this frame; reused
    std::vector<Contact> contacts_, next_, old_; // reused: the pass allocates nothing
    std::vector<std::pair<std::uintptr_t, std::uintptr_t>> pairs_;
};

namespace Physics {
bool Raycast(const Vector3& origin, const Vector3& dir, RaycastHit& hit, float maxDistance,
             std::uint32_t mask = PhysicsSystem::kDefaultRaycastLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
}

} // namespace kestrin
