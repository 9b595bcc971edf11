/*
 * Holds the agents and the mesh they walk on, and turns destinations into paths. SetDestination
 * and Place only mark an agent pending; Plan clears the mark, searches the polygons and fills the
 * corridor, and UpdateCorners derives the corners and the remaining distance from it. Build and
 * LoadMesh both end in Take, which swaps mesh and query together and places the agents again,
 * since polygon references belong to one mesh. The map owns the agents while byId and inOrder hold
 * raw pointers to them, so adding and removing must touch all three.
 */
#include "backends/detour/nav_cache.h"
#include "backends/detour/nav_world_impl.h"
#include "backends/install.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrin::detour {

using detail::Agent;
using detail::Ptr;
using detail::Vec;

namespace {

// The node pool of one path search. A search that needs more ends early with DT_OUT_OF_NODES,
// which Plan records as cutShort.
constexpr int kMaxSearchNodes = 4096;
// How far from the mesh a position still snaps onto it.
constexpr float kSnapExtents[3] = {2.0f, 4.0f, 2.0f};

std::string Call(const char* name, AgentId id) {
    return std::string(name) + "(" + std::to_string(id.value) + ")";
}

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

} // namespace

Agent* NavWorld::Impl::Find(AgentId id, const char* call, std::string* error) {
    auto it = byId.find(id.value);
    if (it != byId.end()) return it->second;
    AddError(error, Call(call, id) + ": no such agent");
    return nullptr;
}

const Agent* NavWorld::Impl::Find(AgentId id) const {
    auto it = byId.find(id.value);
    return it == byId.end() ? nullptr : it->second;
}

// Works in two passes so that a refusal leaves the parameters untouched: the first only looks for
// non-finite values, the second changes negative ones. A corrected value still returns true,
// although error then holds a message. Index 4, angularSpeed, may be negative: a speed of -2
// becomes 0, an angularSpeed of -2 stays.
bool NavWorld::Impl::CheckParams(const char* name, AgentParams& p, AgentId id, std::string* error) {
    auto call = [&] { return id ? Call(name, id) : std::string(name); };
    float* fields[] = {&p.radius, &p.height, &p.speed, &p.acceleration, &p.angularSpeed, &p.stoppingDistance};
    const char* names[] = {"radius", "height", "speed", "acceleration", "angularSpeed", "stoppingDistance"};
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(*fields[i])) {
            AddError(error, call() + ": " + names[i] + " is not finite");
            return false;
        }
    }
    for (int i = 0; i < 6; ++i) {
        if (i != 4 && *fields[i] < 0) {
            AddError(error,
                     call() + ": " + names[i] + " " + std::to_string(*fields[i]) + " is negative; using 0");
            *fields[i] = 0;
        }
    }
    return true;
}

bool NavWorld::Impl::Snap(const glm::vec3& pos, dtPolyRef& ref, glm::vec3& out) const {
    ref = 0;
    if (!query) return false;
    float nearest[3];
    // The search also succeeds when it finds no polygon and then gives reference 0, so the status
    // alone is not enough. The output point is written only on success.
    if (dtStatusFailed(query->findNearestPoly(Ptr(pos), kSnapExtents, &filter, &ref, nearest)) || !ref)
        return false;
    out = Vec(nearest);
    return true;
}

// Starts the agent afresh at a position: the path, the speed and the pending mark go, while the
// destination and the enabled and stopped flags stay. Off the mesh it keeps the raw position, and
// its corridor is not reset, so the corridor means something only while placed is true.
void NavWorld::Impl::Place(Agent& agent, const glm::vec3& pos) {
    dtPolyRef ref = 0;
    glm::vec3 snapped;
    agent.placed = Snap(pos, ref, snapped);
    agent.position = agent.placed ? snapped : pos;
    if (agent.placed) agent.corridor.reset(ref, Ptr(snapped));
    agent.hasPath = agent.partial = agent.cutShort = false;
    agent.pending = false;
    agent.corners.clear();
    agent.remaining = 0;
    agent.speed = 0;
    agent.velocity = glm::vec3(0);
    // Raised only for a placed agent, because Plan starts from the corridor's first polygon.
    if (agent.placed && agent.hasDestination) agent.pending = true;
}

// Searches from where the corridor stands to the destination polygon. Needs a query and a placed
// agent with a destination. On failure the agent has no path but keeps its destination, and since
// pending is already cleared, it does not ask for another search by itself.
void NavWorld::Impl::Plan(Agent& agent) {
    agent.pending = false;
    dtPolyRef start = agent.corridor.getFirstPoly();
    glm::vec3 from = Vec(agent.corridor.getPos());
    dtPolyRef path[detail::kMaxPath];
    int count = 0;
    dtStatus status = query->findPath(start, agent.destinationRef, Ptr(from), Ptr(agent.destination), &filter,
                                      path, &count, detail::kMaxPath);
    // Shrinks the corridor to the polygon under the agent, so that a failed search leaves no old
    // path in it.
    agent.corridor.reset(start, Ptr(from));
    agent.corners.clear();
    agent.remaining = 0;
    if (dtStatusFailed(status) || count == 0) {
        agent.hasPath = agent.partial = agent.cutShort = false;
        return;
    }
    glm::vec3 end = agent.destination;
    // When the destination cannot be reached, findPath still succeeds and gives the way to the
    // nearest polygon it found, so the last polygon tells whether the path is whole.
    agent.partial = path[count - 1] != agent.destinationRef;
    // Tells a search that ran out of room from a destination that is truly out of reach. A path
    // filling all 256 entries short of the goal is cut short; one of 12 polygons that ends at a
    // gap, with neither detail bit set, is only partial.
    agent.cutShort = agent.partial &&
                     (dtStatusDetail(status, DT_BUFFER_TOO_SMALL) || dtStatusDetail(status, DT_OUT_OF_NODES));
    if (agent.partial) {
        // The corridor's target should lie on its last polygon, so a partial path aims at that
        // polygon's point nearest the destination.
        float closest[3];
        if (dtStatusSucceed(
                query->closestPointOnPoly(path[count - 1], Ptr(agent.destination), closest, nullptr)))
            end = Vec(closest);
    }
    agent.corridor.setCorridor(Ptr(end), path, count);
    agent.hasPath = true;
    UpdateCorners(agent);
}

// Rebuilds the corners from the corridor's current position and measures the path along them. With
// no corners left the remaining distance is 0.
void NavWorld::Impl::UpdateCorners(Agent& agent) {
    float verts[detail::kMaxCorners * 3];
    unsigned char flags[detail::kMaxCorners];
    dtPolyRef polys[detail::kMaxCorners];
    int n = agent.corridor.findCorners(verts, flags, polys, detail::kMaxCorners, query.get(), &filter);
    agent.corners.resize(std::size_t(n));
    glm::vec3 pos = Vec(agent.corridor.getPos());
    float length = 0;
    // From (0, 1, 0) with corners (3, 0, 4) and (3, 0, 10), the first leg counts 5, ignoring the
    // height, and the second 6, which makes 11.
    for (int i = 0; i < n; ++i) {
        agent.corners[std::size_t(i)] = Vec(&verts[3 * i]);
        // Measured flat to the first corner: the agent's height comes from the detail mesh, the corners' from
        // the polygons, and the difference must not keep an arrived agent short of its goal.
        length += i == 0 ? detail::Dist2D(pos, agent.corners[0])
                         : glm::length(agent.corners[std::size_t(i)] - agent.corners[std::size_t(i - 1)]);
    }
    // With all corner slots full and the end not among them, the rest is taken as a straight line
    // to the target, which can be shorter than the path really left.
    if (n == detail::kMaxCorners && !(flags[n - 1] & DT_STRAIGHTPATH_END))
        length += glm::length(Vec(agent.corridor.getTarget()) - agent.corners.back());
    // A millimetre above the stopping point counts as on it: a braking agent is at rest there and says so
    // exactly, instead of the rounding left by its last move; one at full speed goes on inside it.
    float stop = agent.params.stoppingDistance;
    // With a stopping distance of 1, a length of 1.0005 becomes exactly 1, while 1.01 and 0.9 stay
    // as they are.
    if (length > stop && length - stop <= detail::kArrived) length = stop;
    agent.remaining = length;
}

// The allocators were installed before main; asking keeps them linked into every program that uses this.
NavWorld::NavWorld() : impl((static_cast<void>(BackendAllocatorsInstalled()), std::make_unique<Impl>())) {}
NavWorld::~NavWorld() = default;

// The new query is set up before any member changes, so a failure leaves the old mesh, its query
// and the agents as they were. The fresh mesh is owned here and freed on that failure.
bool NavWorld::Impl::Take(detail::NavMeshPtr fresh, std::string& reason) {
    std::unique_ptr<dtNavMeshQuery, detail::QueryDeleter> q(dtAllocNavMeshQuery());
    if (!q || dtStatusFailed(q->init(fresh.get(), kMaxSearchNodes))) {
        reason = "navigation bake: the path search could not be set up";
        return false;
    }
    // Query before mesh: the old query points into the old mesh.
    query = std::move(q);
    mesh = std::move(fresh);
    meshLinesMade = false;
    // The stored references point into the old mesh, so each destination is snapped anew, and
    // dropped when the new mesh has nothing near it. This comes before Place, which decides from
    // hasDestination whether to plan again. Agents that were off the old mesh get another chance
    // here too.
    for (auto& [id, agent] : agents) {
        glm::vec3 snapped;
        if (agent->hasDestination && !Snap(agent->destination, agent->destinationRef, snapped))
            agent->hasDestination = false;
        else if (agent->hasDestination)
            agent->destination = snapped;
        Place(*agent, agent->position);
    }
    return true;
}

bool NavWorld::Build(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                     const NavBuildSettings& settings, std::string* error) {
    std::string reason;
    detail::NavMeshPtr mesh = detail::BakeNavMesh(vertices, indices, settings, reason);
    if (!mesh || !impl->Take(std::move(mesh), reason)) {
        AddError(error, reason);
        return false;
    }
    return true;
}

// The caller must pass the input the current mesh was baked from: it is stored beside the tile
// without being compared with the mesh. Gives an empty result when there is no mesh or no tile
// data.
std::vector<unsigned char> NavWorld::SaveMesh(const std::vector<glm::vec3>& vertices,
                                              const std::vector<std::uint32_t>& indices,
                                              const NavBuildSettings& settings) const {
    if (!impl->mesh) return {};
    // The bake makes a single tile, so tile 0 is the whole mesh. The cast picks the public const
    // overload of getTile; the other one is private.
    const dtMeshTile* tile = static_cast<const dtNavMesh&>(*impl->mesh).getTile(0);
    if (!tile || !tile->header || !tile->data || tile->dataSize <= 0) return {};
    return detail::EntryBytes(vertices, indices, settings, tile->data, std::size_t(tile->dataSize));
}

bool NavWorld::LoadMesh(const std::vector<unsigned char>& bytes, const std::vector<glm::vec3>& vertices,
                        const std::vector<std::uint32_t>& indices, const NavBuildSettings& settings) {
    // Input a bake would refuse is refused here too, so that it gets the bake's own message.
    std::string reason;
    std::vector<unsigned char> data;
    if (!detail::CheckInput(vertices, indices, settings, reason) ||
        !detail::TileDataOf(bytes, vertices, indices, settings, data))
        return false;
    // Every failure up to here, and in Take, leaves the current mesh in use. The reason is not
    // handed on; the caller learns only that the entry gave no mesh.
    detail::NavMeshPtr mesh = detail::MeshFromData(data);
    return mesh && impl->Take(std::move(mesh), reason);
}

bool NavWorld::HasMesh() const { return impl->mesh != nullptr; }

AgentId NavWorld::AddAgent(const glm::vec3& pos, const AgentParams& params, std::string* error) {
    AgentParams checked = params;
    if (!Finite(pos)) {
        AddError(error, "AddAgent: position is not finite");
        return {};
    }
    if (!impl->CheckParams("AddAgent", checked, {}, error)) return {};
    auto agent = std::make_unique<Agent>();
    // Allocates the corridor's path buffer, which Place needs when it resets the corridor.
    agent->corridor.init(detail::kMaxPath);
    agent->corners.reserve(detail::kMaxCorners); // findCorners never gives more: no allocation per step
    agent->id = AgentId{impl->nextId++};
    agent->params = checked;
    impl->Place(*agent, pos);
    // Read before the agent is moved into the map. The move hands over the pointer and not the
    // object, so the raw pointers stored in byId and inOrder stay valid.
    AgentId id = agent->id;
    impl->byId.emplace(id.value, agent.get());
    impl->inOrder.push_back(agent.get());
    impl->agents.emplace(id, std::move(agent));
    return id;
}

void NavWorld::RemoveAgent(AgentId id, std::string* error) {
    Agent* agent = impl->Find(id, "RemoveAgent", error);
    if (!agent) return;
    auto& order = impl->inOrder;
    // Each agent is entered in this list when it is added, so the search finds it. The owning map
    // is erased last, because that destroys the agent.
    order.erase(std::find(order.begin(), order.end(), agent));
    impl->byId.erase(id.value);
    impl->agents.erase(id);
}

// Refused parameters leave the old ones in force. The remaining distance is not measured again
// here, even when the stopping distance changes.
void NavWorld::SetParams(AgentId id, const AgentParams& params, std::string* error) {
    Agent* agent = impl->Find(id, "SetParams", error);
    AgentParams checked = params;
    if (agent && impl->CheckParams("SetParams", checked, id, error)) agent->params = checked;
}

std::size_t NavWorld::AgentCount() const { return impl->agents.size(); }

// Only records the goal; no path is searched here, and a path already held stays until Plan
// replaces it. An unplaced agent or a target with no mesh near gives false without a message,
// unlike an unknown id or a non-finite target.
bool NavWorld::SetDestination(AgentId id, const glm::vec3& target, std::string* error) {
    Agent* agent = impl->Find(id, "SetDestination", error);
    if (!agent) return false;
    if (!Finite(target)) {
        AddError(error, Call("SetDestination", id) + ": target is not finite");
        return false;
    }
    dtPolyRef ref = 0;
    glm::vec3 snapped;
    if (!agent->placed || !impl->Snap(target, ref, snapped)) return false;
    agent->hasDestination = true;
    agent->destination = snapped;
    agent->destinationRef = ref;
    agent->pending = true;
    return true;
}

glm::vec3 NavWorld::Destination(AgentId id) const {
    const Agent* agent = impl->Find(id);
    if (!agent) return glm::vec3(0);
    return agent->hasDestination ? agent->destination : agent->position;
}

glm::vec3 NavWorld::Position(AgentId id) const {
    const Agent* agent = impl->Find(id);
    return agent ? agent->position : glm::vec3(0);
}

glm::vec3 NavWorld::Velocity(AgentId id) const {
    const Agent* agent = impl->Find(id);
    return agent ? agent->velocity : glm::vec3(0);
}

// A path can have no corners left once the agent is at its end, so the position stands in for
// them.
glm::vec3 NavWorld::SteeringTarget(AgentId id) const {
    const Agent* agent = impl->Find(id);
    if (!agent) return glm::vec3(0);
    return agent->hasPath && !agent->corners.empty() ? agent->corners.front() : agent->position;
}

void NavWorld::Warp(AgentId id, const glm::vec3& pos, std::string* error) {
    Agent* agent = impl->Find(id, "Warp", error);
    if (!agent) return;
    dtPolyRef ref = 0;
    glm::vec3 snapped;
    // Tested before Place, which would otherwise take the agent off the mesh and drop its path.
    // Without a mesh, any finite position is accepted and the agent waits there unplaced.
    if (!Finite(pos) || (impl->mesh && !impl->Snap(pos, ref, snapped))) {
        AddError(error, Call("Warp", id) + ": the position is not on or near the mesh; the agent stays");
        return;
    }
    impl->Place(*agent, pos);
}

float NavWorld::RemainingDistance(AgentId id) const {
    const Agent* agent = impl->Find(id);
    if (!agent) return 0;
    // Asked before hasPath, because the path to the previous destination may still be held. Its
    // small remainder would look like an arrival at the new one.
    if (agent->pending) return std::numeric_limits<float>::infinity();
    return agent->hasPath ? agent->remaining : 0;
}

bool NavWorld::PathPending(AgentId id) const {
    const Agent* agent = impl->Find(id);
    return agent && agent->pending;
}

bool NavWorld::HasPath(AgentId id) const {
    const Agent* agent = impl->Find(id);
    return agent && agent->hasPath;
}

// True both for a destination out of reach and for a search that ran out of room, since cutShort
// is set only along with partial.
bool NavWorld::PathPartial(AgentId id) const {
    const Agent* agent = impl->Find(id);
    return agent && agent->hasPath && agent->partial;
}

bool NavWorld::IsOnMesh(AgentId id) const {
    const Agent* agent = impl->Find(id);
    return agent && agent->placed;
}

// Enabling again starts the agent from rest, as its speed was zeroed.
void NavWorld::SetEnabled(AgentId id, bool enabled, std::string* error) {
    Agent* agent = impl->Find(id, "SetEnabled", error);
    if (!agent) return;
    agent->enabled = enabled;
    if (!enabled) {
        agent->speed = 0;
        agent->velocity = glm::vec3(0);
    }
}

// Uses a flag of its own beside enabled, so Resume does not wake a disabled agent, and enabling
// does not resume a stopped one.
void NavWorld::Stop(AgentId id, std::string* error) {
    Agent* agent = impl->Find(id, "Stop", error);
    if (!agent) return;
    agent->stopped = true;
    agent->speed = 0;
    agent->velocity = glm::vec3(0);
}

void NavWorld::Resume(AgentId id, std::string* error) {
    if (Agent* agent = impl->Find(id, "Resume", error)) agent->stopped = false;
}

bool NavWorld::IsStopped(AgentId id) const {
    const Agent* agent = impl->Find(id);
    return agent && agent->stopped;
}

} // namespace kestrin::detour
