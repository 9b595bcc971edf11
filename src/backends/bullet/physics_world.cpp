/*
 * Keeps the table of bodies and holds each Bullet object in line with its Body record. AddCollider
 * makes a static collider and Adopt gives it an id, a pointer back to its Body and a place in the
 * world. Later calls look the body up by id, report a missing one through the error string, then
 * change the record and carry the change over to Bullet. A disabled body stays in the table but
 * not in the world, so the helpers that touch the world check enabled first. The world only
 * borrows the objects, so they leave it before they are destroyed.
 */
#include "backends/bullet/physics_world_impl.h"
#include "backends/install.h"

#include <cmath>

namespace kestrin::bullet {

using detail::Body;
using detail::Motion;
using detail::ToBt;
using detail::ToGlm;

namespace {

constexpr float kGravity = -9.81f;

// The object sits at the shape's centre, with the offset turned by the rotation. Position (1, 0,
// 0), a quarter turn about y and centre (0, 0, 2) put it at (3, 0, 0). Pose undoes this.
btTransform ObjectTransform(const glm::vec3& pos, const glm::quat& rot, const glm::vec3& center) {
    return btTransform(ToBt(rot), ToBt(pos + rot * center));
}

} // namespace

// A layer is used as a shift into a 32-bit mask, so 32 or more would be undefined.
bool ValidLayer(int layer) { return layer >= 0 && layer < 32; }

// A quaternion too short to give a direction, such as all zeros, becomes no rotation instead of a
// division by almost zero.
glm::quat UnitOrIdentity(const glm::quat& q) {
    float len = glm::length(q);
    return len > 1e-6f ? q / len : glm::quat(1, 0, 0, 0);
}

namespace detail {

// Drops pairs the solver has no use for: those with a trigger, and those without a dynamic side,
// such as a character against a wall. Trigger overlaps are found by OverlappingTriggerPairs, which
// reads the broadphase pairs directly.
bool FilteringDispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    const Body* ba = BodyOf(a);
    const Body* bb = BodyOf(b);
    if (!ba || !bb || ba->trigger || bb->trigger) return false;
    if (ba->motion != Motion::Dynamic && bb->motion != Motion::Dynamic) return false;
    return btCollisionDispatcher::needsCollision(a, b);
}

} // namespace detail

PhysicsWorld::Impl::Impl() {
    world.setGravity(btVector3(0, kGravity, 0));
    // Static colliders sleep, so the step refreshes only the bounds of what moves.
    world.setForceUpdateAllAabbs(false);
    // Pairs are only read by the step and the trigger pass, which both bring them up to date first; finding
    // them there in one sweep of the trees is cheaper than a tree search for every body moved.
    broadphase.m_deferedcollide = true;
}

// The returned pointer stays good until the body is erased, because the table owns each Body
// through a unique_ptr and its address does not change when the table grows.
Body* PhysicsWorld::Impl::Find(BodyId id, const char* call, std::string* error) {
    auto it = bodies.find(id);
    if (it != bodies.end()) return it->second.get();
    AddError(error, Call(call, id) + ": no such body");
    return nullptr;
}

// The silent form, for queries where an unknown id simply means a default answer.
const Body* PhysicsWorld::Impl::Find(BodyId id) const {
    auto it = bodies.find(id);
    return it == bodies.end() ? nullptr : it->second.get();
}

BodyId PhysicsWorld::Impl::Adopt(std::unique_ptr<Body> body) {
    BodyId id{nextId++};
    body->id = id;
    // Set before AddToWorld, so whatever reaches the object through the world can find its Body.
    body->object->setUserPointer(body.get());
    body->object->setUserIndex(int(id.value));
    AddToWorld(*body);
    bodies.emplace(id, std::move(body));
    return id;
}

void PhysicsWorld::Impl::AddToWorld(Body& body) {
    if (!body.enabled) return;
    // Bullet keeps a pair only if each side's mask holds the other's group. Two static colliders
    // have group 2 and mask 1, and 2 & 1 is 0, so they never pair.
    int group = body.Moving() ? detail::kMovingGroup : detail::kStaticGroup;
    int mask = body.Moving() ? detail::kMovingGroup | detail::kStaticGroup : detail::kMovingGroup;
    // The choice follows the object's real type: a btRigidBody has to go in through addRigidBody
    // to be simulated.
    if (btRigidBody* rigid = body.Rigid())
        world.addRigidBody(rigid, group, mask);
    else
        world.addCollisionObject(body.object.get(), group, mask);
    if (body.motion == Motion::Static) body.object->setActivationState(ISLAND_SLEEPING);
}

// Must run while enabled is still true and before the object is replaced or destroyed; otherwise
// the early return would leave the world with a pointer to it.
void PhysicsWorld::Impl::RemoveFromWorld(Body& body) {
    if (!body.enabled) return;
    if (btRigidBody* rigid = body.Rigid())
        world.removeRigidBody(rigid);
    else
        world.removeCollisionObject(body.object.get());
}

// Wakes the dynamic bodies near this one, which would otherwise sleep on in mid-air once their
// support is gone. Call it before clearing enabled or setting trigger, since either makes it
// return at once.
void PhysicsWorld::Impl::WakeAround(const Body& body) {
    if (!body.enabled || body.trigger) return;
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
            btRigidBody* rigid = btRigidBody::upcast(object);
            if (rigid && !rigid->isStaticOrKinematicObject()) rigid->activate(true);
            return true;
        }
    } waker;
    btVector3 lo, hi;
    body.object->getCollisionShape()->getAabb(body.object->getWorldTransform(), lo, hi);
    // Resting bodies may sit a little apart, so the search reaches past the bounds: a box whose
    // top is at y = 1 looks up to 1.1.
    btVector3 pad(0.1f, 0.1f, 0.1f);
    broadphase.aabbTest(lo - pad, hi + pad, waker);
}

void PhysicsWorld::Impl::SetObjectTransform(Body& body, const btTransform& t) {
    body.object->setWorldTransform(t);
    // A kinematic body keeps its previous transform so the step derives the velocity it pushes with.
    if (body.motion != Motion::Kinematic) body.object->setInterpolationWorldTransform(t);
    // Sleeping objects get no bounds refresh from the step, so a moved static collider would still
    // be found at its old place without this.
    if (body.enabled) world.updateSingleAabb(body.object.get());
}

// The allocators were installed before main; asking keeps them linked into every program that uses this.
PhysicsWorld::PhysicsWorld()
    : impl((static_cast<void>(BackendAllocatorsInstalled()), std::make_unique<Impl>())) {}

// The world and the objects are both alive here, so each object can be taken out before either is
// destroyed.
PhysicsWorld::~PhysicsWorld() {
    for (auto& entry : impl->bodies)
        impl->RemoveFromWorld(*entry.second);
}

std::size_t PhysicsWorld::BodyCount() const { return impl->bodies.size(); }

BodyId PhysicsWorld::AddCollider(const ShapeDesc& desc, const glm::vec3& pos, const glm::quat& rot, int layer,
                                 bool isTrigger, std::uintptr_t user, std::string* error) {
    if (!ValidLayer(layer)) {
        AddError(error, "AddCollider: layer " + std::to_string(layer) + " is outside 0..31");
        return {};
    }
    if (!detail::Finite(pos) || !detail::Finite(rot)) {
        AddError(error, "AddCollider: pose is not finite");
        return {};
    }
    std::string why;
    auto body = std::make_unique<Body>();
    body->shape = detail::BuildShape(desc, why);
    // Nothing has reached the world yet, so a failed shape only discards the local Body.
    if (!body->shape.shape) {
        AddError(error, "AddCollider: " + why);
        return {};
    }
    body->user = user;
    body->layer = layer;
    body->trigger = isTrigger;
    body->center = desc.center;
    body->object = std::make_unique<btCollisionObject>();
    body->object->setCollisionShape(body->shape.shape.get());
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    body->object->setCollisionFlags(flags);
    btTransform t = ObjectTransform(pos, UnitOrIdentity(rot), desc.center);
    body->object->setWorldTransform(t);
    body->object->setInterpolationWorldTransform(t);
    return impl->Adopt(std::move(body));
}

void PhysicsWorld::Remove(BodyId id, std::string* error) {
    Body* body = impl->Find(id, "Remove", error);
    if (!body) return;
    // The order matters: waking reads the object's shape and transform, leaving the world needs
    // the object alive, and erase destroys it.
    impl->WakeAround(*body);
    impl->RemoveFromWorld(*body);
    impl->bodies.erase(id);
}

void PhysicsWorld::SetEnabled(BodyId id, bool enabled, std::string* error) {
    Body* body = impl->Find(id, "SetEnabled", error);
    if (!body || body->enabled == enabled) return;
    if (!enabled) {
        // Both calls do nothing for a disabled body, so the flag is cleared after them.
        impl->WakeAround(*body);
        impl->RemoveFromWorld(*body);
        body->enabled = false;
        if (body->motion == Motion::Character) body->character.grounded = false;
    } else {
        body->enabled = true;
        impl->AddToWorld(*body);
    }
}

bool PhysicsWorld::IsEnabled(BodyId id) const {
    const Body* body = impl->Find(id);
    return body && body->enabled;
}

void PhysicsWorld::SetPose(BodyId id, const glm::vec3& pos, const glm::quat& rot, std::string* error) {
    Body* body = impl->Find(id, "SetPose", error);
    if (!body) return;
    if (!detail::Finite(pos) || !detail::Finite(rot)) {
        AddError(error, Call("SetPose", id) + ": pose is not finite; the body stays where it was");
        return;
    }
    if (body->motion == Motion::Character) {
        // Characters stay upright, so the rotation is dropped.
        SetCharacterPosition(id, pos, error);
        return;
    }
    // Woken at both ends of the move: first the bodies that rested on the collider, then those it
    // now touches.
    if (body->motion == Motion::Static) impl->WakeAround(*body);
    impl->SetObjectTransform(*body, ObjectTransform(pos, UnitOrIdentity(rot), body->center));
    if (body->motion == Motion::Static) impl->WakeAround(*body);
    if (body->motion == Motion::Dynamic) body->object->activate(true);
}

void PhysicsWorld::SetTrigger(BodyId id, bool isTrigger, std::string* error) {
    Body* body = impl->Find(id, "SetTrigger", error);
    if (!body || body->trigger == isTrigger) return;
    if (body->motion == Motion::Character) {
        AddError(error, Call("SetTrigger", id) + ": a character body cannot be a trigger");
        return;
    }
    // Has to come before the flag changes, as WakeAround ignores triggers. Bodies resting on the
    // collider are about to lose their support.
    if (isTrigger) impl->WakeAround(*body);
    body->trigger = isTrigger;
    // Re-adding drops the contacts cached for the old setting.
    impl->Rebuild(*body);
}

void PhysicsWorld::SetLayer(BodyId id, int layer, std::string* error) {
    Body* body = impl->Find(id, "SetLayer", error);
    if (!body) return;
    if (!ValidLayer(layer)) {
        AddError(error, Call("SetLayer", id) + ": layer " + std::to_string(layer) +
                            " is outside 0..31; kept " + std::to_string(body->layer));
        return;
    }
    body->layer = layer;
    // The broadphase groups depend on motion alone, so a new layer needs no removal and re-adding.
    impl->broadphase.Retag(*body->object);
}

// An unknown id leaves both outputs as the caller set them.
void PhysicsWorld::Pose(BodyId id, glm::vec3& pos, glm::quat& rot) const {
    const Body* body = impl->Find(id);
    if (!body) return;
    if (body->motion == Motion::Character) {
        pos = body->character.position;
        rot = glm::quat(1, 0, 0, 0);
        return;
    }
    const btTransform& t = body->object->getWorldTransform();
    rot = ToGlm(t.getRotation());
    // Takes the turned centre off again: (3, 0, 0) less (2, 0, 0) gives back the (1, 0, 0) that
    // was set.
    pos = ToGlm(t.getOrigin()) - rot * body->center;
}

} // namespace kestrin::bullet
