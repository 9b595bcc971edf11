/*
 * Keeps colliders, character bodies and physics bodies in step with a physics backend and turns
 * its overlap results into trigger callbacks. Enabling a collider lists it and registers it under
 * its own address, which later comes back from ray casts and overlap pairs as the way to the
 * collider. Each frame, poses changed by code go to the backend, the bodies are stepped, simulated
 * poses come back to the transforms, and the overlapping pairs are compared with the last frame's.
 * Disabling takes the collider out of the list and the contacts, so neither is left with a raw
 * pointer to it.
 */
#include "platform/physics.h"

#include "platform/engine.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

// The fields named here are what the component descriptions carry; runtime state such as the
// backend id and the list slot stays out, since it belongs to one registered collider.
KESTRIN_DESCRIBE(Collider, "", ({KESTRIN_FIELD(Collider, isTrigger), KESTRIN_FIELD(Collider, center)}), ({}))
KESTRIN_DESCRIBE_DERIVED(BoxCollider, Collider, ({KESTRIN_FIELD(BoxCollider, size)}), ({}))
KESTRIN_DESCRIBE_DERIVED(SphereCollider, Collider, ({KESTRIN_FIELD(SphereCollider, radius)}), ({}))
KESTRIN_DESCRIBE_DERIVED(CapsuleCollider, Collider,
                         ({KESTRIN_FIELD(CapsuleCollider, radius), KESTRIN_FIELD(CapsuleCollider, height)}),
                         ({}))
KESTRIN_DESCRIBE_DERIVED(MeshCollider, Collider,
                         ({KESTRIN_FIELD(MeshCollider, vertices), KESTRIN_FIELD(MeshCollider, triangles)}),
                         ({}))
// A character body is never a trigger, so of its base it takes only the centre.
KESTRIN_DESCRIBE(CharacterBody, "Collider",
                 ({KESTRIN_FIELD(CharacterBody, center), KESTRIN_FIELD(CharacterBody, radius),
                   KESTRIN_FIELD(CharacterBody, height), KESTRIN_FIELD(CharacterBody, stepOffset),
                   KESTRIN_FIELD(CharacterBody, slopeLimit), KESTRIN_FIELD(CharacterBody, skinWidth)}),
                 ({}))
KESTRIN_DESCRIBE(PhysicsBody, "",
                 ({KESTRIN_FIELD(PhysicsBody, mass), KESTRIN_FIELD(PhysicsBody, useGravity),
                   KESTRIN_FIELD(PhysicsBody, isKinematic)}),
                 ({}))

namespace {
PhysicsSystem& Sys() { return Engine::Get().physics(); }
// What the backend says of a call reaches the log, each message as a warning of its own.
void LogBackend(const std::string& message) {
    // With no engine the message is dropped.
    if (auto* e = Engine::TryGet()) e->LogWarning("physics: " + message);
}
// Called inside the argument list, so the temporary, and with it the string the backend writes to,
// lives until the whole call has ended.
LoggedError Said() { return LoggedError(&LogBackend); }
float MaxAbs(float a, float b) { return std::max(std::fabs(a), std::fabs(b)); }
} // namespace

// ---- Colliders ----

Bounds Collider::bounds() const {
    ShapeDesc s = Shape();
    const Transform& t = transform();
    // The centre goes through the full transform, while the sizes in the shape have already been
    // scaled by Shape() and must not be scaled again.
    Vector3 c = t.TransformPoint(center);
    Vector3 half;
    switch (s.kind) {
    case ShapeDesc::Kind::Box:
        half = s.size * 0.5f;
        break;
    case ShapeDesc::Kind::Sphere:
        half = Vector3(s.radius);
        break;
    case ShapeDesc::Kind::Capsule:
        // The capsule stands along local Y, and its height includes both caps.
        half = Vector3(s.radius, s.height * 0.5f, s.radius);
        break;
    case ShapeDesc::Kind::Mesh: {
        // Starting from an inverted box lets the first vertex set both corners. The vertices
        // already carry the scale, so only rotation and position are applied here.
        Vector3 lo(1e30f), hi(-1e30f);
        for (auto& v : s.vertices) {
            Vector3 w = t.position() + t.rotation() * v;
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        // Without vertices the corners would still be inverted, so an empty mesh gives a box of no
        // size at the object's position.
        if (s.vertices.empty()) return {t.position(), Vector3(0)};
        return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
    }
    }
    // The box of a turned box: project the half extents on the world axes.
    glm::mat3 m = glm::mat3_cast(t.rotation());
    // Each rotated local axis adds its absolute share of the half extents. Half extents (2, 1, 1)
    // turned 90 degrees about Z give (0, 1, 0) * 2 + (1, 0, 0) * 1 + (0, 0, 1) * 1 = (1, 2, 1).
    Vector3 e(0);
    for (int i = 0; i < 3; ++i)
        e += glm::abs(m[i]) * half[i];
    return {c, e};
}

PhysicsBody* Collider::body() const {
    const GameObject& g = gameObject();
    // A null result is kept as well, so an object without a physics body is not searched again
    // until its components change.
    if (bodyVersion_ != g.componentsVersion()) {
        body_ = g.GetComponent<PhysicsBody>();
        bodyVersion_ = g.componentsVersion();
    }
    return body_;
}

void Collider::OnEnable() { Sys().Add(*this); }
void Collider::OnDisable() { Sys().Remove(*this); }
// After a disable this second removal finds no slot and an empty id, so it only looks through the
// contacts again.
void Collider::OnDestroy() { Sys().Remove(*this); }

void Collider::SetTrigger(bool t) {
    isTrigger = t;
    // While the collider is unregistered only the field changes; Add passes it on at registration.
    if (auto* b = Sys().backend(); b && id_) b->SetTrigger(id_, t, Said().text());
}

void Collider::SyncPose() {
    auto* b = Sys().backend();
    if (!b || !id_) return;
    const Transform& t = transform();
    Vector3 p = t.position();
    Quaternion r = t.rotation();
    // The comparison is exact, so an unmoved collider costs no backend call. A NaN position equals
    // nothing, not even itself, and so forces a push.
    if (p == syncedPosition && r == syncedRotation) return;
    syncedPosition = p;
    syncedRotation = r;
    // A character takes a position only; its rotation never reaches the backend.
    if (IsCharacter())
        b->SetCharacterPosition(id_, p, Said().text());
    else
        b->SetPose(id_, p, r, Said().text());
}

ShapeDesc BoxCollider::Shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Box;
    Vector3 sc = transform().lossyScale();
    s.center = center * sc;
    // A negative scale mirrors the centre but must not make the size negative.
    s.size = glm::abs(size * sc);
    return s;
}

ShapeDesc SphereCollider::Shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Sphere;
    Vector3 sc = transform().lossyScale();
    s.center = center * sc;
    // A sphere stays round under uneven scale by following the largest axis: radius 0.5 at scale
    // (1, -3, 2) becomes 1.5.
    s.radius = radius * std::max(MaxAbs(sc.x, sc.y), std::fabs(sc.z));
    return s;
}

ShapeDesc CapsuleCollider::Shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Capsule;
    Vector3 sc = transform().lossyScale();
    s.center = center * sc;
    s.radius = radius * MaxAbs(sc.x, sc.z);
    // The height never falls below the two caps. With radius 0.5, height 2 and scale (3, 1, 1),
    // the radius becomes 1.5 and the height 3, which is a sphere.
    s.height = std::max(height * std::fabs(sc.y), 2 * s.radius);
    return s;
}

ShapeDesc MeshCollider::Shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Mesh;
    Vector3 sc = transform().lossyScale();
    s.center = center * sc;
    for (auto& v : vertices)
        s.vertices.push_back(v * sc);
    int n = static_cast<int>(vertices.size());
    // One or two indices left over at the end form no triangle and are ignored.
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue; // a bad index drops its triangle
        s.indices.push_back(static_cast<std::uint32_t>(a));
        s.indices.push_back(static_cast<std::uint32_t>(b));
        s.indices.push_back(static_cast<std::uint32_t>(c));
    }
    return s;
}

// ---- Character body ----

ShapeDesc CharacterBody::Shape() const {
    ShapeDesc s;
    s.kind = ShapeDesc::Kind::Capsule;
    // Unlike the other shapes, a character's dimensions ignore the object's scale; Add hands the
    // backend the same unscaled values.
    s.center = center;
    s.radius = radius;
    s.height = std::max(height, 2 * radius);
    return s;
}

void CharacterBody::OnEnable() { Sys().Add(*this); }
void CharacterBody::OnDisable() {
    Sys().Remove(*this);
    // The flag is otherwise written only by Move, which returns early while the body is off, so it
    // would stay set from the last move.
    grounded_ = false;
}

void CharacterBody::Move(const Vector3& d) {
    // A body that is switched off neither moves nor collides.
    if (!isActiveAndEnabled()) return;
    Transform& t = transform();
    auto* b = Sys().backend();
    Vector3 before = t.position();
    // Without a registered body there is nothing to collide with, so the displacement is applied
    // in full.
    if (!b || !id_) {
        t.SetPosition(before + d);
        grounded_ = false;
    } else {
        // Code may have set the transform since the last sync; the backend has to start the move
        // from there and not from its own older position.
        SyncPose();
        Vector3 after = b->MoveCharacter(id_, d, Said().text());
        grounded_ = b->IsGrounded(id_);
        t.SetPosition(after);
        // Recording the result keeps the next SyncPose from sending the backend's own answer back
        // to it.
        syncedPosition = after;
    }
    float dt = Time::deltaTime();
    // Velocity comes from the distance really covered, not the one asked for: 0.1 units in 0.02 s
    // is 5, and a fully blocked move gives 0. A frame of zero length gives zero instead of a
    // division by zero.
    velocity_ = dt > 0 ? (t.position() - before) / dt : Vector3(0);
}

void CharacterBody::Teleport(const Vector3& pos) {
    transform().SetPosition(pos);
    // The backend is told at once instead of at the next FramePhysics.
    SyncPose();
}

// ---- Physics body ----

Collider* PhysicsBody::collider() const {
    // The first collider in component order carries the body. A character body is passed over, as
    // it moves only through Move.
    for (auto& c : gameObject().components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && !dynamic_cast<CharacterBody*>(col))
            return col;
    return nullptr;
}

void PhysicsBody::OnEnable() {
    Collider* c = collider();
    auto* b = Sys().backend();
    // If the collider is not registered yet, nothing happens here, and PhysicsSystem::Add makes
    // the body when the collider arrives. Between them the two places cover either order of
    // enabling.
    if (c && b && c->backendId()) {
        b->MakeBody(c->backendId(), mass, useGravity, isKinematic, Said().text());
        attached = true;
    }
}

void PhysicsBody::SetKinematic(bool k) {
    // The field is stored even without a backend body: MakeBody reads it later, and FramePhysics
    // uses it to decide which side owns the pose.
    isKinematic = k;
    Collider* c = collider();
    if (auto* b = Sys().backend(); b && c && c->backendId())
        b->SetKinematic(c->backendId(), k, Said().text());
}

Vector3 PhysicsBody::velocity() const {
    Collider* c = collider();
    auto* b = Sys().backend();
    return b && c && c->backendId() ? b->Velocity(c->backendId()) : Vector3(0);
}

void PhysicsBody::SetVelocity(const Vector3& v) {
    Collider* c = collider();
    if (auto* b = Sys().backend(); b && c && c->backendId()) b->SetVelocity(c->backendId(), v, Said().text());
}

// ---- System ----

void PhysicsSystem::CloseHoles() {
    if (!holes_) return;
    std::size_t n = 0;
    for (Collider* c : colliders_)
        if (c) {
            // Packing in place is sound because n never passes the read position. Each survivor's
            // slot must follow it, since Remove indexes by slot: [A, null, B] becomes [A, B] and
            // B's slot goes from 2 to 1.
            c->physicsSlot = n;
            colliders_[n++] = c;
        }
    colliders_.resize(n);
    holes_ = 0;
}

void PhysicsSystem::Add(Collider& c) {
    if (c.physicsSlot == Collider::kNoSlot) {
        // Frames normally close the holes, but FramePhysics does nothing without a backend. This
        // bounds the list when colliders come and go between passes: with 10 slots, the sixth hole
        // triggers the packing.
        if (holes_ > colliders_.size() / 2) CloseHoles();
        c.physicsSlot = colliders_.size();
        colliders_.push_back(&c);
    }
    if (!backend_ || c.backendId()) return;
    const Transform& t = c.transform();
    // The address is taken as a Collider*, the same type it is cast back to in Raycast and
    // FramePhysics; a derived pointer need not have the same value.
    auto user = reinterpret_cast<std::uintptr_t>(&c);
    ColliderId id;
    if (auto* ch = dynamic_cast<CharacterBody*>(&c))
        id = backend_->AddCharacter(ch->radius, std::max(ch->height, 2 * ch->radius), ch->center,
                                    ch->stepOffset, ch->slopeLimit, ch->skinWidth, t.position(),
                                    c.gameObject().layer, user, Said().text());
    else
        id = backend_->AddCollider(c.Shape(), t.position(), t.rotation(), c.gameObject().layer, c.isTrigger,
                                   user, Said().text());
    c.SetBackendId(id);
    if (!id) return; // the backend reported why
    // The backend was just given this pose, so the next SyncPose has nothing to send unless the
    // object moves.
    c.syncedPosition = t.position();
    c.syncedRotation = t.rotation();
    // Covers a physics body that was enabled before its collider was registered.
    if (auto* body = c.GetComponent<PhysicsBody>();
        body && body->enabled() && !dynamic_cast<CharacterBody*>(&c)) {
        backend_->MakeBody(id, body->mass, body->useGravity, body->isKinematic, Said().text());
        body->attached = true;
    }
}

void PhysicsSystem::Remove(Collider& c) {
    // Contacts hold raw collider pointers, so they go first, whether or not the collider is
    // registered.
    ForgetContacts(c);
    if (c.physicsSlot != Collider::kNoSlot) {
        // Nulling the entry leaves the other colliders' slots valid; erasing it would shift them.
        colliders_[c.physicsSlot] = nullptr;
        c.physicsSlot = Collider::kNoSlot;
        ++holes_;
    }
    if (backend_ && c.backendId()) backend_->Remove(c.backendId(), Said().text());
    c.SetBackendId(ColliderId{});
    c.syncedPosition = Vector3(std::numeric_limits<float>::quiet_NaN());
}

void PhysicsSystem::ForgetContacts(Collider& c) {
    // Only contacts_ is pruned. A trigger handler can lead here while FramePhysics is walking old_
    // or next_, and erasing from those would break its loops.
    contacts_.erase(std::remove_if(contacts_.begin(), contacts_.end(),
                                   [&](const Contact& k) { return k.a == &c || k.b == &c; }),
                    contacts_.end());
}

bool PhysicsSystem::Raycast(const Vector3& origin, const Vector3& dir, RaycastHit& hit, float maxDistance,
                            std::uint32_t mask, QueryTriggerInteraction q) const {
    // A direction of almost no length cannot be normalized. When false is returned, hit is left as
    // it was.
    if (!backend_ || maxDistance <= 0 || glm::length(dir) < 1e-9f) return false;
    bool triggers = q == QueryTriggerInteraction::Collide ||
                    (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    RayHit h;
    if (!backend_->Raycast(origin, Normalized(dir), maxDistance, mask, triggers, h, Said().text()))
        return false;
    hit.collider = reinterpret_cast<Collider*>(h.user);
    hit.point = h.point;
    hit.normal = h.normal;
    hit.distance = h.distance;
    return true;
}

void PhysicsSystem::Notify(Collider& self, Collider& other, int kind) {
    GameObject& g = self.gameObject();
    if (!g.activeInHierarchy()) return;
    auto& comps = g.components();
    // Handlers may add components, so the loop goes by index and reads the size again each time;
    // an iterator could be invalidated.
    for (std::size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (!c->enabled() || c->destroyed()) continue;
        if (kind == 0)
            c->OnTriggerEnter(other);
        else if (kind == 1)
            c->OnTriggerStay(other);
        else
            c->OnTriggerExit(other);
        // A handler may have switched this object off or destroyed the other collider, and the
        // remaining components must not hear of it then.
        if (!g.activeInHierarchy() || other.destroyed()) break;
    }
}

std::uint64_t PhysicsSystem::CreationKey(const Collider& c) {
    const GameObject& g = c.gameObject();
    std::uint64_t place = 0;
    for (auto& comp : g.components()) {
        if (comp.get() == &c) break;
        ++place;
    }
    // The serial fills the high bits and the place the low eight: serial 5 and place 2 give 5 *
    // 256 + 2 = 1282. The cap at 255 keeps a large place from spilling into the serial.
    return (g.serial() << 8) | std::min<std::uint64_t>(place, 255);
}

// One event per pair: the moving body entering or leaving the trigger volume.
void PhysicsSystem::Trace(const Contact& k, const char* kind) {
    Engine& e = engine_;
    if (!e.tracing()) return;
    // Between two triggers, the volume is the one that stays put, so that a moving character's own trigger
    // reads as the character entering the room's volume rather than the other way round.
    auto moves = [](Collider* c) {
        return dynamic_cast<CharacterBody*>(c) || c->GetComponent<CharacterBody>() ||
               c->GetComponent<PhysicsBody>();
    };
    // With a single trigger in the pair, that one is the volume; the cases below are for two.
    bool aIsVolume = k.a->isTrigger;
    if (k.a->isTrigger && k.b->isTrigger) {
        bool ma = moves(k.a), mb = moves(k.b);
        if (ma != mb) {
            // Exactly one of them moves, so a is the volume when it is the one that does not.
            aIsVolume = !ma;
        } else {
            // Two moving triggers (a character's reach meeting another's body): the larger is the volume;
            // creation order settles a tie, never the heap.
            auto volumeOf = [](Collider* c) {
                Vector3 s = c->bounds().size();
                return s.x * s.y * s.z;
            };
            float va = volumeOf(k.a), vb = volumeOf(k.b);
            aIsVolume = va != vb ? va > vb : k.a->gameObject().serial() < k.b->gameObject().serial();
        }
    }
    Collider* volume = aIsVolume ? k.a : k.b;
    Collider* body = aIsVolume ? k.b : k.a;
    e.Emit(kind, {{"object", volume->gameObject().name}, {"other", body->gameObject().name}});
}

void PhysicsSystem::FramePhysics(float dt) {
    if (!backend_) return;
    // Bodies moved by code since the last frame: the backend follows the transforms. The bodies the backend
    // moves are gathered in the same pass, so each collider's body is looked up once a frame.
    CloseHoles();
    simulated_.clear();
    for (Collider* c : colliders_) {
        if (c->gameObject().isStatic) continue;
        PhysicsBody* body = c->body();
        // The backend owns the pose of a simulated body. Sending it the transform as well would
        // make code and simulation compete, so these skip SyncPose, while kinematic bodies go on
        // to it.
        if (body && body->attached && body->enabled() && !body->isKinematic) {
            if (c->backendId()) simulated_.push_back(c);
            continue;
        }
        c->SyncPose();
    }
    backend_->StepBodies(dt, Said().text());
    if (dt > 0)
        for (Collider* c : simulated_) {
            Vector3 p;
            Quaternion r;
            backend_->Pose(c->backendId(), p, r);
            c->transform().SetPositionAndRotation(p, r);
            // Read back from the transform rather than copied from p and r: SyncPose compares
            // exactly, and the conversion to a local pose and back may round.
            c->syncedPosition = c->transform().position();
            c->syncedRotation = c->transform().rotation();
        }

    pairs_.clear();
    backend_->OverlappingTriggerPairs(pairs_);
    next_.clear();
    // The lists take turns holding this frame's and the last frame's pairs: each keeps room for the most
    // pairs seen, with a margin (and room for a level's usual crowd from the start), so that a frame with a
    // few more pairs does not allocate.
    if (next_.capacity() < pairs_.size())
        for (auto* list : {&next_, &old_, &contacts_})
            list->reserve(std::max<std::size_t>(pairs_.size() * 2, 256));
    for (auto& [ua, ub] : pairs_) {
        auto* a = reinterpret_cast<Collider*>(ua);
        auto* b = reinterpret_cast<Collider*>(ub);
        if (a == b) continue;
        // Ordering each pair by creation makes (A, B) and (B, A) the same entry, so the duplicates
        // can be merged below.
        std::uint64_t ka = CreationKey(*a), kb = CreationKey(*b);
        if (kb < ka) {
            std::swap(a, b);
            std::swap(ka, kb);
        }
        next_.push_back({a, b, a->shared(), b->shared(), ka, kb});
    }
    // The sort brings duplicates together for unique, is required by the binary searches below,
    // and fixes the order of the callbacks.
    std::sort(next_.begin(), next_.end());
    next_.erase(
        std::unique(next_.begin(), next_.end(), [](auto& x, auto& y) { return x.a == y.a && x.b == y.b; }),
        next_.end());

    // Leaves first (pairs gone), then enters and stays, in a stable order.
    auto alive = [](const Contact& k) {
        // The raw pointers may be read only once both locks succeed, so this check has to come
        // before any use of k.a or k.b.
        auto a = k.wa.lock(), b = k.wb.lock();
        return a && b && !a->destroyed() && !b->destroyed();
    };
    // contacts_ takes this frame's pairs before any handler runs, so that a collider removed by a
    // handler is dropped from what the next frame compares with. If the last frame had P and Q and
    // this one has Q and R, P gets an exit, Q a stay and R an enter.
    old_.swap(contacts_);
    contacts_.assign(next_.begin(), next_.end());
    for (auto& k : old_) {
        bool still = std::binary_search(next_.begin(), next_.end(), k);
        if (still || !alive(k)) continue;
        Trace(k, "trigger_exit");
        Notify(*k.a, *k.b, 2);
        // The first side's handlers may have destroyed either collider.
        if (alive(k)) Notify(*k.b, *k.a, 2);
    }
    for (auto& k : next_) {
        if (!alive(k)) continue;
        // old_ is still sorted, being a copy of an earlier sorted list from which entries were
        // only erased.
        bool was = std::binary_search(old_.begin(), old_.end(), k);
        int kind = was ? 1 : 0;
        if (!was) Trace(k, "trigger_enter");
        Notify(*k.a, *k.b, kind);
        if (alive(k)) Notify(*k.b, *k.a, kind);
    }
    // Lets go of the weak references but keeps the capacity for the next frame.
    old_.clear();
}

namespace Physics {
bool Raycast(const Vector3& origin, const Vector3& dir, RaycastHit& hit, float maxDistance,
             std::uint32_t mask, QueryTriggerInteraction q) {
    return Engine::Get().physics().Raycast(origin, dir, hit, maxDistance, mask, q);
}
} // namespace Physics

} // namespace kestrin
