// Moving agents: path following with exact braking, and light separation between agents.
#include "backends/detour/nav_world_impl.h"

#include <algorithm>
#include <cmath>

namespace kestrin::detour {

using detail::Agent;
using detail::Ptr;
using detail::Vec;

namespace {

using detail::kArrived;
// Fraction of an overlap removed per second; well below one step, so crowds ease apart instead of bouncing.
constexpr float kSeparationRate = 4.0f;

} // namespace

void NavWorld::Impl::MoveTo(Agent& agent, const glm::vec3& pos) {
    agent.corridor.movePosition(Ptr(pos), query.get(), &filter);
    agent.position = Vec(agent.corridor.getPos());
}

bool NavWorld::Impl::Moving(const Agent& agent) {
    if (!agent.hasPath || agent.stopped) return false;
    const AgentParams& p = agent.params;
    // Braking comes to rest on the stopping point; at full speed the agent goes on until it is strictly
    // inside its stopping distance, so that a caller asking "closer than the stopping distance" gets a yes.
    if (p.autoBraking || p.stoppingDistance <= 0) return agent.remaining - p.stoppingDistance > kArrived;
    return agent.remaining >= p.stoppingDistance && agent.remaining > kArrived;
}

float NavWorld::Impl::Advance(Agent& agent, float dt) {
    const AgentParams& p = agent.params;
    float toGo = agent.remaining - p.stoppingDistance;
    float cap = p.speed;
    // The fastest speed from which slowing by acceleration * dt every step still stops within toGo: the
    // step-wise form of v = sqrt(2 a d), which would ask for more than `acceleration` on the last steps.
    if (p.autoBraking) {
        float half = 0.5f * p.acceleration * dt;
        cap = std::min(cap, std::sqrt(half * half + 2 * p.acceleration * toGo) - half);
    }
    agent.speed = std::min(agent.speed + p.acceleration * dt, cap);
    float step = agent.speed * dt;
    // Braking ends exactly on the stopping point; at full speed the step that passes it is taken whole (never
    // past the end of the path), so the agent halts up to one step inside its stopping distance.
    bool arrives = p.autoBraking ? step >= toGo : step > toGo;
    if (arrives) step = p.autoBraking ? toGo : std::min(step, agent.remaining);
    // The rest of the path by the distance walked along it; measuring it again from the new position would
    // add the rounding of the corridor's move and could read a hair above the stopping distance.
    float rest = p.stoppingDistance;
    if (!p.autoBraking) {
        rest = std::max(0.0f, agent.remaining - step);
        if (rest >= p.stoppingDistance && p.stoppingDistance > 0)
            rest = std::nextafter(p.stoppingDistance, 0.0f);
    }

    glm::vec3 at = agent.position;
    for (std::size_t i = 0; i < agent.corners.size() && step > 0; ++i) {
        const glm::vec3& corner = agent.corners[i];
        float segment = i == 0 ? detail::Dist2D(at, corner) : glm::length(corner - at);
        if (step < segment) {
            MoveTo(agent, at + (corner - at) * (step / segment));
            step = 0;
            break;
        }
        step -= segment;
        MoveTo(agent, corner);
        at = corner;
    }
    if (!arrives) return -1;
    agent.speed = 0;
    return rest;
}

glm::vec3 NavWorld::Impl::Separation(const Agent& agent, int selfIndex,
                                     const std::vector<glm::vec4>& snapshot, float dt) {
    const glm::vec4& self = snapshot[std::size_t(selfIndex)];
    // Every agent is filed under all cells its circle touches, so any overlapping one shares a cell with
    // ours.
    unsigned short near[64];
    int n = grid->queryItems(self.x - self.w, self.z - self.w, self.x + self.w, self.z + self.w, near, 64);
    glm::vec3 push(0);
    for (int k = 0; k < n; ++k) {
        int j = near[k];
        if (j == selfIndex) continue;
        const glm::vec4& other = snapshot[std::size_t(j)];
        if (std::abs(other.y - self.y) > agent.params.height) continue; // on another floor
        glm::vec2 away(self.x - other.x, self.z - other.z);
        float d = glm::length(away);
        float overlap = self.w + other.w - d;
        if (overlap <= 0) continue;
        // Agents on the same spot part along X, the later one to +X, so the outcome is the same every run.
        glm::vec2 dir = d > 1e-5f ? away / d : glm::vec2(j < selfIndex ? 1.0f : -1.0f, 0);
        push += glm::vec3(dir.x, 0, dir.y) * (0.5f * overlap);
    }
    return push * std::min(1.0f, kSeparationRate * dt);
}

void NavWorld::Step(float dt, std::string* error) {
    if (!std::isfinite(dt)) {
        AddError(error, "Step: dt is not finite");
        return;
    }
    if (dt <= 0 || !impl->query) return;

    // Positions as they stand before anyone moves, so an agent's push does not depend on the visiting order.
    std::vector<Agent*>& active = impl->active;
    std::vector<glm::vec4>& snapshot = impl->snapshot;
    active.clear();
    snapshot.clear();
    float largest = 0;
    for (Agent* agent : impl->inOrder) {
        if (!agent->enabled || !agent->placed) continue;
        active.push_back(agent);
        snapshot.emplace_back(agent->position, agent->params.radius);
        largest = std::max(largest, agent->params.radius);
    }
    int capacity = std::max(64, int(active.size()) * 4);
    float cell = std::max(largest * 2, 0.5f);
    if (!impl->grid || capacity > impl->gridCapacity || cell != impl->grid->getCellSize()) {
        impl->grid.reset(dtAllocProximityGrid());
        if (!impl->grid || !impl->grid->init(std::min(capacity, 65535), cell)) {
            impl->grid.reset();
            AddError(error, "Step: out of memory for the agent grid");
            return;
        }
        impl->gridCapacity = capacity;
    }
    impl->grid->clear();
    for (std::size_t i = 0; i < snapshot.size() && i < 65535; ++i) {
        const glm::vec4& s = snapshot[i];
        impl->grid->addItem((unsigned short)i, s.x - s.w, s.z - s.w, s.x + s.w, s.z + s.w);
    }

    for (std::size_t i = 0; i < active.size(); ++i) {
        Agent& agent = *active[i];
        glm::vec3 before = agent.position;
        if (agent.pending) impl->Plan(agent);
        if (impl->Moving(agent)) {
            float rest = impl->Advance(agent, dt);
            glm::vec3 push = i < 65535 ? impl->Separation(agent, int(i), snapshot, dt) : glm::vec3(0);
            if (glm::length(push) > 1e-6f) impl->MoveTo(agent, agent.position + push);
            impl->UpdateCorners(agent);
            // Come to rest: at its stopping distance or inside it, never above it.
            if (rest >= 0) agent.remaining = std::min(agent.remaining, rest);
            // A search that ran out of room ends short of the destination: carry on from there.
            if (agent.cutShort && agent.remaining - agent.params.stoppingDistance <= kArrived)
                agent.pending = true;
        } else {
            agent.speed = 0;
        }
        agent.velocity = (agent.position - before) / dt;
    }
}

} // namespace kestrin::detour
