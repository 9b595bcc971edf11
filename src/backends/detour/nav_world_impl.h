#pragma once
// The state behind NavWorld, shared by its translation units.
#include "backends/detour/nav_build.h"

#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>
#include <DetourProximityGrid.h>

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrin::detour {

namespace detail {

inline constexpr int kMaxPath = 256;
inline constexpr int kMaxCorners = 32;
// Path left beyond the stopping distance below this counts as none: the corner search itself drops corners
// closer than a centimetre, and the corridor's moves land within rounding of where they were aimed.
inline constexpr float kArrived = 1e-3f;

struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};
struct GridDeleter {
    void operator()(dtProximityGrid* g) const { dtFreeProximityGrid(g); }
};

inline const float* Ptr(const glm::vec3& v) { return &v.x; }
inline glm::vec3 Vec(const float* p) { return {p[0], p[1], p[2]}; }
inline float Dist2D(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

struct Agent {
    AgentId id;
    AgentParams params;
    dtPathCorridor corridor;
    bool placed = false; // on the mesh; an unplaced agent keeps the position it was given
    glm::vec3 position{0};

    bool hasDestination = false;
    glm::vec3 destination{0};
    dtPolyRef destinationRef = 0;

    bool pending = false;
    bool hasPath = false;
    bool partial = false;
    bool cutShort = false; // the search ran out of room before the destination: plan again from the end
    bool enabled = true;
    bool stopped = false;

    float speed = 0; // along the path
    glm::vec3 velocity{0};
    std::vector<glm::vec3> corners; // the straight path ahead, ending at the corridor's target
    float remaining = 0;
};

} // namespace detail

struct NavWorld::Impl {
    detail::NavMeshPtr mesh;
    std::unique_ptr<dtNavMeshQuery, detail::QueryDeleter> query;
    dtQueryFilter filter;
    std::map<AgentId, std::unique_ptr<detail::Agent>> agents; // ordered, so every step visits agents alike
    // The same agents by id without the tree's walk: several calls a frame reach each agent by its id.
    std::unordered_map<std::uint32_t, detail::Agent*> byId;
    // The same agents in the tree's order (ids only grow, so that is the order they were added in), for the
    // step's walk over all of them: a vector's walk is one read, the tree's a hop from node to node.
    std::vector<detail::Agent*> inOrder;
    std::uint32_t nextId = 1;
    // Re-created rather than re-initialised when it must grow: init does not release what it held.
    std::unique_ptr<dtProximityGrid, detail::GridDeleter> grid;
    int gridCapacity = 0;
    // The step's lists, kept so that a steady step allocates nothing.
    std::vector<detail::Agent*> active;
    std::vector<glm::vec4> snapshot;
    // Debug lines: the mesh's, made on the first request after a bake, and room for a path's points.
    bool meshLinesMade = false;
    std::vector<NavLine> meshInner, meshOuter;
    std::vector<float> pathPoints;

    // Makes a mesh the one agents walk on, placing them again; false with the reason when its path search
    // cannot be set up (the old mesh stays).
    bool Take(detail::NavMeshPtr fresh, std::string& reason);
    // The agent, or null having said that the call names none.
    detail::Agent* Find(AgentId id, const char* call, std::string* error);
    const detail::Agent* Find(AgentId id) const;
    // call names the operation, and the agent when one is given (the text is made only for a report).
    bool CheckParams(const char* call, AgentParams& params, AgentId id, std::string* error);

    // Snaps onto the mesh; false when nothing is near.
    bool Snap(const glm::vec3& pos, dtPolyRef& ref, glm::vec3& out) const;
    void Place(detail::Agent& agent, const glm::vec3& pos);
    void Plan(detail::Agent& agent);
    void UpdateCorners(detail::Agent& agent);
    // Moves the agent along its path; when it comes to rest, returns the path left by its own account (the
    // stopping distance when braking), else -1.
    float Advance(detail::Agent& agent, float dt);
    // Whether the agent still has path to walk this step.
    static bool Moving(const detail::Agent& agent);
    void MoveTo(detail::Agent& agent, const glm::vec3& pos);
    // Push away from overlapping agents in snapshot (x, y, z, radius per placed agent, self at selfIndex).
    glm::vec3 Separation(const detail::Agent& agent, int selfIndex, const std::vector<glm::vec4>& snapshot,
                         float dt);
};

} // namespace kestrin::detour
