// The engine's physics facility on the Bullet world.
#include "backends/bullet/physics_world.h"
#include "platform/physics.h"

namespace kestrin {

namespace {
// Forwards the engine's calls to one owned world and translates only where the two sides have
// types of their own: the shape description and the ray hit. Ids come from that world and are
// passed back unchanged, so an id means something only to the adapter that issued it.
class BulletPhysics : public PhysicsBackend {
  public:
    BulletPhysics() {
        // The engine is looked up at each report instead of being captured, so the handler holds
        // no pointer that could go stale; with no engine present the message is dropped.
        world_.SetErrorHandler([](const std::string& m) {
            if (auto* e = Engine::TryGet()) e->LogWarning("physics: " + m);
        });
    }
    // The description is copied field by field, so a field added to the engine's ShapeDesc reaches
    // the world only if it is copied here too.
    std::uint32_t AddCollider(const ShapeDesc& s, const Vector3& pos, const Quaternion& rot, int layer,
                              bool trigger, std::uintptr_t user) override {
        bullet::ShapeDesc d;
        // Kinds are matched by number, not by name: value 2 on one side becomes value 2 on the
        // other. Both enums therefore have to give their shapes the same values.
        d.kind = static_cast<bullet::ShapeDesc::Kind>(static_cast<int>(s.kind));
        d.center = s.center;
        d.size = s.size;
        d.radius = s.radius;
        d.height = s.height;
        d.vertices = s.vertices;
        d.indices = s.indices;
        return world_.AddCollider(d, pos, rot, layer, trigger, user);
    }
    void Remove(std::uint32_t id) override { world_.Remove(id); }
    void SetEnabled(std::uint32_t id, bool on) override { world_.SetEnabled(id, on); }
    void SetPose(std::uint32_t id, const Vector3& p, const Quaternion& r) override {
        world_.SetPose(id, p, r);
    }
    void SetTrigger(std::uint32_t id, bool t) override { world_.SetTrigger(id, t); }
    void SetLayer(std::uint32_t id, int l) override { world_.SetLayer(id, l); }
    void MakeBody(std::uint32_t id, float m, bool g, bool k) override { world_.MakeBody(id, m, g, k); }
    void SetKinematic(std::uint32_t id, bool k) override { world_.SetKinematic(id, k); }
    void SetUseGravity(std::uint32_t id, bool g) override { world_.SetUseGravity(id, g); }
    void SetVelocity(std::uint32_t id, const Vector3& v) override { world_.SetVelocity(id, v); }
    Vector3 Velocity(std::uint32_t id) const override { return world_.Velocity(id); }
    void Pose(std::uint32_t id, Vector3& p, Quaternion& r) const override { world_.Pose(id, p, r); }
    void StepBodies(float dt) override { world_.StepBodies(dt); }
    bool Raycast(const Vector3& o, const Vector3& d, float len, std::uint32_t mask, bool trig,
                 BackendHit& out) const override {
        bullet::RayHit h;
        // On a miss, out keeps whatever the caller had in it.
        if (!world_.Raycast(o, d, len, mask, trig, h)) return false;
        // Filled by position, so this order has to agree with the one BackendHit expects.
        out = {h.user, h.point, h.normal, h.distance};
        return true;
    }
    std::uint32_t AddCharacter(float r, float h, const Vector3& c, float step, float slope, float skin,
                               const Vector3& p, int layer, std::uintptr_t user) override {
        return world_.AddCharacter(r, h, c, step, slope, skin, p, layer, user);
    }
    Vector3 MoveCharacter(std::uint32_t id, const Vector3& d) override { return world_.MoveCharacter(id, d); }
    bool IsGrounded(std::uint32_t id) const override { return world_.IsGrounded(id); }
    void SetCharacterPosition(std::uint32_t id, const Vector3& p) override {
        world_.SetCharacterPosition(id, p);
    }
    void OverlappingTriggerPairs(std::vector<std::pair<std::uintptr_t, std::uintptr_t>>& out) const override {
        world_.OverlappingTriggerPairs(out);
    }

  private:
    // Held by value, so the world is destroyed together with the adapter.
    bullet::PhysicsWorld world_;
};
} // namespace

std::unique_ptr<PhysicsBackend> MakeBulletPhysics() { return std::make_unique<BulletPhysics>(); }

} // namespace kestrin
