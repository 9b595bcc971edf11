#pragma once
// Physics facility: colliders, trigger notifications, ray casts, the character body and physics bodies.
// The work is done by a backend (Bullet in the game); components only see these classes.
#include "platform/engine_system.h"
#include "platform/object.h"
#include "platform/physics_backend.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace kestrin {

class Engine;
class PhysicsBody;

class Collider : public Component {
    KESTRIN_COMPONENT(Collider)
  public:
    bool isTrigger = false;
    Vector3 center{0};

    virtual ShapeDesc Shape() const = 0;
    Bounds bounds() const; // world box
    ColliderId backendId() const { return id_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void SetTrigger(bool t);
    // Engine internals.
    void SyncPose();
    void SetBackendId(ColliderId id) { id_ = id; }
    Vector3 syncedPosition{std::numeric_limits<float>::quiet_NaN()};
    Quaternion syncedRotation{1, 0, 0, 0};
    // The object's physics body, kept until its components change (looked up once, not every frame).
    PhysicsBody* body() const;
    virtual bool IsCharacter() const { return false; }
    static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);
    std::size_t physicsSlot = kNoSlot; // place in the physics system's list

  protected:
    ColliderId id_;

  private:
    mutable PhysicsBody* body_ = nullptr;
    mutable std::uint64_t bodyVersion_ = 0;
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
    bool IsCharacter() const override { return true; }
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

    // The engine's trace hears the trigger pairs.
    explicit PhysicsSystem(Engine& engine) : engine_(engine) {}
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
    void FramePhysics(float dt) override;

  private:
    Engine& engine_;
    // A pair in the order of its colliders' creation (object serial, then place on the object), never by
    // address, so a run does not depend on the heap.
    struct Contact {
        Collider* a;
        Collider* b;
        std::weak_ptr<Component> wa, wb;
        std::uint64_t ka = 0, kb = 0;
        bool operator<(const Contact& o) const { return ka != o.ka ? ka < o.ka : kb < o.kb; }
    };
    static std::uint64_t CreationKey(const Collider& c);
    void Notify(Collider& self, Collider& other, int kind);
    void Trace(const Contact& k, const char* kind);
    std::unique_ptr<PhysicsBackend> backend_;
    // Removal leaves a hole, closed up once a frame in one pass: the list keeps its order and a scene's
    // end stays linear in its colliders.
    void CloseHoles();
    std::vector<Collider*> colliders_;
    std::size_t holes_ = 0;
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
