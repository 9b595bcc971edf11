// Rigid bodies: turning colliders into dynamic or kinematic bodies, their settings, and the step.
#include "backends/bullet/physics_world_impl.h"

#include <algorithm>
#include <cmath>

namespace kestrin::bullet {

using detail::Body;
using detail::Motion;
using detail::ToBt;
using detail::ToGlm;

namespace {

// The longest slice StepBodies feeds the solver while a frame still fits in kMaxSubSteps of them.
constexpr float kMaxSubStep = 1.0f / 60.0f;
constexpr int kMaxSubSteps = 8; // past this a long frame is integrated in coarser steps rather than stalling
constexpr float kAngularDamping = 0.05f;

} // namespace

// Replaces the collision object with one that fits the body's current motion, mass and trigger
// setting, keeping its transform. Callers change the Body fields first and then call this. A
// disabled body is rebuilt too but stays out of the world, since RemoveFromWorld and AddToWorld
// both return early for it.
void PhysicsWorld::Impl::Rebuild(Body& body) {
    btTransform t = body.object->getWorldTransform();
    btVector3 linear(0, 0, 0), angular(0, 0, 0);
    if (btRigidBody* old = body.Rigid()) {
        linear = old->getLinearVelocity();
        angular = old->getAngularVelocity();
    }
    // The world holds a raw pointer to the old object, so it must leave before body.object is
    // reassigned below, which destroys it.
    RemoveFromWorld(body);

    // A dynamic mesh collides as its convex hull, built on first need and kept for later rebuilds.
    // A kinematic or static one keeps the mesh shape.
    btCollisionShape* shape = body.shape.shape.get();
    if (body.motion == Motion::Dynamic && body.shape.IsMesh()) {
        if (!body.shape.hull) body.shape.hull = detail::BuildHull(body.shape);
        shape = body.shape.hull.get();
    }
    if (body.motion == Motion::Static) {
        body.object = std::make_unique<btCollisionObject>();
        body.object->setCollisionShape(shape);
        body.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    } else {
        // Mass 0 is how Bullet marks a body that forces cannot move. body.mass keeps its value, so
        // a kinematic body gets its weight back when it turns dynamic.
        btScalar mass = body.motion == Motion::Dynamic ? btScalar(body.mass) : btScalar(0);
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = t;
        info.m_angularDamping = kAngularDamping;
        auto rigid = std::make_unique<btRigidBody>(info);
        if (body.motion == Motion::Kinematic) {
            // The constructor flags a massless body as static, so that flag is swapped for the
            // kinematic one.
            rigid->setCollisionFlags((rigid->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                     btCollisionObject::CF_KINEMATIC_OBJECT);
            // A kinematic body that fell asleep would no longer have its motion picked up by the
            // step.
            rigid->setActivationState(DISABLE_DEACTIVATION);
        } else {
            rigid->setLinearVelocity(linear);
            rigid->setAngularVelocity(angular);
            // Fast small bodies would otherwise tunnel through thin walls.
            btVector3 lo, hi;
            shape->getAabb(btTransform::getIdentity(), lo, hi);
            btVector3 extent = hi - lo;
            // Half the thinnest side of the bounds: a cube of side 0.2 gets a threshold of 0.1 per
            // step and a swept sphere of radius 0.08, which stays inside the shape.
            btScalar smallest = std::min({extent.x(), extent.y(), extent.z()}) * btScalar(0.5);
            rigid->setCcdMotionThreshold(smallest);
            rigid->setCcdSweptSphereRadius(smallest * btScalar(0.8));
        }
        // addRigidBody hands the world's gravity to a dynamic body unless this flag is set, so
        // zeroing the gravity alone would be undone by AddToWorld.
        if (!body.useGravity) {
            rigid->setFlags(rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            rigid->setGravity(btVector3(0, 0, 0));
        }
        body.object = std::move(rigid);
    }
    body.object->setWorldTransform(t);
    body.object->setInterpolationWorldTransform(t);
    // BodyOf reads this pointer in the filters and the trigger pass, so a new object needs it
    // before it enters the world.
    body.object->setUserPointer(&body);
    body.object->setUserIndex(int(body.id.value));
    if (body.trigger)
        body.object->setCollisionFlags(body.object->getCollisionFlags() |
                                       btCollisionObject::CF_NO_CONTACT_RESPONSE);
    AddToWorld(body);
}

void PhysicsWorld::MakeBody(BodyId id, float mass, bool useGravity, bool isKinematic, std::string* error) {
    Body* body = impl->Find(id, "MakeBody", error);
    if (!body) return;
    if (body->motion == Motion::Character) {
        AddError(error, Call("MakeBody", id) + ": a character body cannot be a rigid body");
        return;
    }
    // Written as a negated comparison so that NaN, for which mass > 0 is false, is caught as well.
    if (!(mass > 0) || !std::isfinite(mass)) {
        AddError(error, Call("MakeBody", id) + ": mass " + std::to_string(mass) +
                            " is not a positive number; using 1");
        mass = 1;
    }
    body->mass = mass;
    body->useGravity = useGravity;
    body->motion = isKinematic ? Motion::Kinematic : Motion::Dynamic;
    impl->Rebuild(*body);
}

void PhysicsWorld::SetKinematic(BodyId id, bool isKinematic, std::string* error) {
    Body* body = impl->Find(id, "SetKinematic", error);
    if (!body) return;
    if (body->motion != Motion::Dynamic && body->motion != Motion::Kinematic) {
        AddError(error, Call("SetKinematic", id) + ": not a rigid body (call MakeBody first)");
        return;
    }
    Motion motion = isKinematic ? Motion::Kinematic : Motion::Dynamic;
    // An unchanged setting returns here, as a rebuild would throw away the cached contacts.
    if (motion == body->motion) return;
    body->motion = motion;
    impl->Rebuild(*body);
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity, std::string* error) {
    Body* body = impl->Find(id, "SetUseGravity", error);
    if (!body) return;
    body->useGravity = useGravity;
    btRigidBody* rigid = body->Rigid();
    if (!rigid) return; // kept for MakeBody
    if (useGravity) {
        rigid->setFlags(rigid->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rigid->setGravity(impl->world.getGravity());
    } else {
        rigid->setFlags(rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rigid->setGravity(btVector3(0, 0, 0));
    }
    // A sleeping body is not integrated, so it would ignore the new setting until something woke
    // it.
    rigid->activate(true);
}

void PhysicsWorld::SetVelocity(BodyId id, const glm::vec3& velocity, std::string* error) {
    Body* body = impl->Find(id, "SetVelocity", error);
    if (!body) return;
    if (body->motion != Motion::Dynamic) {
        AddError(error, Call("SetVelocity", id) + ": only a dynamic body has a velocity to set");
        return;
    }
    if (!detail::Finite(velocity)) {
        AddError(error, Call("SetVelocity", id) + ": velocity is not finite");
        return;
    }
    // Rigid() cannot be null here: a body whose motion is Dynamic was given a btRigidBody by
    // Rebuild.
    body->Rigid()->setLinearVelocity(ToBt(velocity));
    body->Rigid()->activate(true);
}

glm::vec3 PhysicsWorld::Velocity(BodyId id) const {
    const Body* body = impl->Find(id);
    btRigidBody* rigid = body ? body->Rigid() : nullptr;
    return rigid ? ToGlm(rigid->getLinearVelocity()) : glm::vec3(0);
}

void PhysicsWorld::StepBodies(float dt, std::string* error) {
    if (!std::isfinite(dt)) {
        AddError(error, "StepBodies: dt is not finite");
        return;
    }
    if (dt <= 0) return;
    // A dt of 0.04 gives ceil(2.4) = 3 steps of about 0.0133; a dt of 0.5 asks for 30, is held to
    // 8, and each step grows to 0.0625.
    int steps = std::clamp(int(std::ceil(dt / kMaxSubStep)), 1, kMaxSubSteps);
    btScalar h = btScalar(dt) / btScalar(steps);
    // With zero as the substep limit Bullet advances by exactly h per call and keeps no leftover
    // time between frames.
    for (int i = 0; i < steps; ++i)
        impl->world.stepSimulation(h, 0);
}

} // namespace kestrin::bullet
