/*
 * Turns the static colliders of the live scene into triangles, has them baked into a navigation
 * mesh, and moves agents over it through a NavBackend. Bake takes the registered agents off the
 * old mesh, builds the new one and puts them back. In a frame the backend steps first, and then
 * the active agents copy their simulated positions onto their transforms. An agent keeps its own
 * target and stopped flag, so that Attach can hand them over again whenever it gets a new id; an
 * empty id means it is off the mesh.
 */
#include "platform/navigation.h"

#include "platform/engine.h"
#include "platform/nav_bake_cache.h"
#include "platform/physics.h"

#include <algorithm>

namespace kestrin {

KESTRIN_DESCRIBE(NavAgent, "",
                 ({KESTRIN_FIELD(NavAgent, speed), KESTRIN_FIELD(NavAgent, acceleration),
                   KESTRIN_FIELD(NavAgent, angularSpeed), KESTRIN_FIELD(NavAgent, stoppingDistance),
                   KESTRIN_FIELD(NavAgent, autoBraking), KESTRIN_FIELD(NavAgent, radius),
                   KESTRIN_FIELD(NavAgent, height), KESTRIN_FIELD(NavAgent, updateRotation)}),
                 ({}))

namespace {
// Looked up at each call, since it is null until SetBackend has been given one; callers test for
// that.
NavBackend* Backend() { return Engine::Get().navigation().backend(); }
// What the backend says of a call reaches the log, each message as a warning of its own.
void LogBackend(const std::string& message) {
    if (auto* e = Engine::TryGet()) e->LogWarning("navigation: " + message);
}
LoggedError Said() { return LoggedError(&LogBackend); }
} // namespace

NavAgentParams NavAgent::Params() const {
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = speed;
    p.acceleration = acceleration;
    p.angularSpeed = angularSpeed;
    p.stoppingDistance = stoppingDistance;
    p.autoBraking = autoBraking;
    return p;
}

// Does nothing for an agent that already has an id, so OnEnable and Bake can both call it. Without
// a mesh the agent stays registered and waits for the Attach at the end of a successful Bake.
void NavAgent::Attach() {
    NavBackend* b = Backend();
    if (!b || !b->HasMesh() || id_) return;
    id_ = b->AddAgent(transform().position(), Params(), Said().text());
    if (!id_) {
        // Left off the mesh: the object stays where it stands and the agent's calls change nothing.
        Vector3 p = transform().position();
        Engine::Get().LogWarning("navigation agent on object \"" + gameObject().name +
                                 "\" could not be placed on the navigation mesh at (" + FormatFloat(p.x) +
                                 ", " + FormatFloat(p.y) + ", " + FormatFloat(p.z) +
                                 "); it stays off the mesh");
        return;
    }
    // The new backend agent knows nothing of earlier calls, so a target set while off the mesh or
    // before a rebake is sent now.
    if (id_ && hasPendingDestination_) b->SetDestination(id_, pendingDestination_, Said().text());
    if (id_ && stopped_) b->Stop(id_, Said().text());
    // Bake attaches disabled agents too, as they stay registered, and those must not start
    // walking.
    if (id_ && !isActiveAndEnabled()) b->SetEnabled(id_, false, Said().text());
}

// Leaves the target, the stopped flag and the registration alone; the Attach after a bake relies
// on them.
void NavAgent::Detach() {
    if (NavBackend* b = Backend(); b && id_) b->RemoveAgent(id_, Said().text());
    id_ = AgentId{};
}

void NavAgent::OnEnable() {
    Engine::Get().navigation().Register(this);
    Attach();
    // For an agent that kept its id through OnDisable, Attach returned at once, and this call is
    // what turns it on again.
    if (NavBackend* b = Backend(); b && id_) b->SetEnabled(id_, true, Said().text());
}

void NavAgent::OnDisable() {
    // A disabled agent stands and keeps its destination.
    if (NavBackend* b = Backend(); b && id_) b->SetEnabled(id_, false, Said().text());
}

void NavAgent::OnDestroy() {
    // The system holds raw pointers, so the agent has to leave its list before it is freed. Being
    // disabled does not remove it.
    Engine::Get().navigation().Unregister(this);
    if (NavBackend* b = Backend(); b && id_) b->RemoveAgent(id_, Said().text());
    id_ = AgentId{};
}

bool NavAgent::SetDestination(const Vector3& target) {
    if (!isActiveAndEnabled()) return false;
    // Stored before the mesh check: off the mesh the call returns false, yet a later Attach still
    // sends this target.
    pendingDestination_ = target;
    hasPendingDestination_ = true;
    NavBackend* b = Backend();
    if (!b || !id_) return false;
    return b->SetDestination(id_, target, Said().text());
}

Vector3 NavAgent::destination() const {
    NavBackend* b = Backend();
    return b && id_ ? b->Destination(id_) : pendingDestination_;
}

float NavAgent::remainingDistance() const {
    NavBackend* b = Backend();
    return b && id_ ? b->RemainingDistance(id_) : 0.0f;
}

bool NavAgent::pathPending() const {
    NavBackend* b = Backend();
    return b && id_ && b->PathPending(id_);
}

bool NavAgent::hasPath() const {
    NavBackend* b = Backend();
    return b && id_ && b->HasPath(id_);
}

Vector3 NavAgent::velocity() const {
    NavBackend* b = Backend();
    return b && id_ && enabled() ? b->Velocity(id_) : Vector3(0);
}

void NavAgent::SetStopped(bool s) {
    if (!isActiveAndEnabled()) return;
    stopped_ = s;
    if (NavBackend* b = Backend(); b && id_) s ? b->Stop(id_, Said().text()) : b->Resume(id_, Said().text());
}

void NavAgent::ResetPath() {
    if (!isActiveAndEnabled()) return;
    // Otherwise the next Attach would send the old target again. On the mesh, the agent is given
    // its own position as target.
    hasPendingDestination_ = false;
    if (NavBackend* b = Backend(); b && id_) {
        b->SetDestination(id_, b->Position(id_), Said().text());
    }
}

void NavAgent::Warp(const Vector3& p) {
    transform().SetPosition(p);
    // The backend has to move as well, or the next AfterStep would write its old position back
    // over the transform.
    if (NavBackend* b = Backend(); b && id_) b->Warp(id_, p, Said().text());
}

void NavAgent::AfterStep(float dt) {
    NavBackend* b = Backend();
    if (!b || !id_ || !isActiveAndEnabled()) return;
    // Sent after this frame's Step, so a changed field takes effect in the next one.
    b->SetParams(id_, Params(), Said().text());
    Transform& t = transform();
    t.SetPosition(b->Position(id_));
    Vector3 v = b->Velocity(id_);
    // Height is dropped so that an agent on a slope turns toward its heading without tilting. The
    // length test below keeps a near-zero vector, which has no direction, out of LookRotation.
    v.y = 0;
    if (updateRotation && dt > 0 && glm::length(v) > 1e-3f) {
        // Turns its object toward its motion at its angular speed.
        Quaternion target = LookRotation(v);
        t.SetRotation(RotateTowards(t.rotation(), target, angularSpeed * dt));
    }
}

void NavigationSystem::Register(NavAgent* a) {
    // OnEnable runs again after each disable, so the same agent can arrive here more than once.
    if (std::find(agents_.begin(), agents_.end(), a) == agents_.end()) agents_.push_back(a);
}

void NavigationSystem::Unregister(NavAgent* a) {
    agents_.erase(std::remove(agents_.begin(), agents_.end(), a), agents_.end());
}

bool NavigationSystem::Bake() {
    if (!backend_) return false;
    std::vector<Vector3> verts;
    std::vector<std::uint32_t> idx;
    Engine& e = engine_;
    for (auto& g : e.objects()) {
        if (!g->isStatic || !g->activeInHierarchy()) continue;
        for (auto& c : g->components()) {
            auto* col = dynamic_cast<Collider*>(c.get());
            // A CharacterBody is itself a Collider and is left out even on a static object. Shapes
            // other than Mesh and Box pass this test but add no triangles.
            if (!col || col->isTrigger || !col->enabled() || dynamic_cast<CharacterBody*>(col)) continue;
            ShapeDesc s = col->Shape();
            const Transform& t = g->transform();
            auto base = static_cast<std::uint32_t>(verts.size());
            if (s.kind == ShapeDesc::Kind::Mesh) {
                for (auto& v : s.vertices)
                    verts.push_back(t.position() + t.rotation() * (v + s.center));
                // Indices count from the shape's own first vertex. With 8 vertices gathered before
                // it, base is 8 and its index 2 becomes 10.
                for (auto i : s.indices)
                    idx.push_back(base + i);
            } else if (s.kind == ShapeDesc::Kind::Box) {
                Vector3 h = s.size * 0.5f;
                for (int i = 0; i < 8; ++i) {
                    // Bits 0, 1 and 2 of i choose the sign of x, y and z: corner 5 (binary 101) is
                    // (+x, -y, +z). The face table depends on this numbering.
                    Vector3 l(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
                    verts.push_back(t.position() + t.rotation() * (l + s.center));
                }
                // Faces wound so that their normals point outward in a left-handed frame.
                static const std::uint32_t f[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
                for (auto i : f)
                    idx.push_back(base + i);
            }
        }
    }
    // Agents belong to the mesh they were placed on: take them off before a new bake.
    for (NavAgent* a : agents_)
        a->Detach();
    // The agents are already detached, so here and after a failed bake they stay off the mesh.
    if (idx.empty()) return false;
    std::string err;
    if (!BuildNavMesh(*backend_, verts, idx, bakeSettings, &err)) {
        e.LogWarning("navigation mesh not baked: " + err);
        return false;
    }
    for (NavAgent* a : agents_)
        a->Attach();
    return true;
}

void NavigationSystem::FrameNavigation(float dt) {
    if (!backend_) return;
    backend_->Step(dt, Said().text());
    // Goes by index and rereads the size, so a change to the list during AfterStep leaves no
    // dangling iterator.
    for (std::size_t i = 0; i < agents_.size(); ++i)
        agents_[i]->AfterStep(dt);
}

} // namespace kestrin
