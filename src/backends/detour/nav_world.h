#pragma once
// Navigation on Recast/Detour: bakes a mesh from level triangles and moves agents along path corridors on it.
// Speaks only in ids and positions, so the engine's components stay free of Detour types.
#include "platform/nav_backend.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>
#include <vector>

namespace kestrin::detour {

using AgentId = kestrin::AgentId; // 0 is never a valid id
using AgentParams = kestrin::NavAgentParams;
using NavBuildSettings = kestrin::NavBakeSettings;

// Each agent follows its own corridor: it speeds up at `acceleration` to `speed`; with automatic braking it
// slows so that it comes to rest exactly where the remaining path equals the stopping distance (at most
// `acceleration` of deceleration); without it, it keeps full speed and halts at the end of the step that
// reaches the stopping distance, up to one step inside it. An agent at rest at its stopping distance reports
// exactly that distance, or less. Moving agents push lightly away from agents they overlap. Everything
// depends only on the calls made and the dt given.
class NavWorld final : public NavBackend {
  public:
    NavWorld();
    ~NavWorld() override;
    NavWorld(const NavWorld&) = delete;
    NavWorld& operator=(const NavWorld&) = delete;

    // Calls with bad arguments (unknown id, non-finite values) do nothing, or fall back as documented, and
    // say so in error.

    // Bakes from world-space triangles. A triangle is walkable ground when cross(v1 - v0, v2 - v0) points up
    // (+Y) within agentSlope. On failure returns false with the reason in error and keeps the previous mesh.
    // Agents are placed again on the new mesh and plan again towards their destinations.
    bool Build(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
               const NavBuildSettings& settings, std::string* error) override;
    bool HasMesh() const override;
    // The bake cache's side: the mesh as bytes, and a mesh from bytes made for exactly this input.
    std::vector<unsigned char> SaveMesh(const std::vector<glm::vec3>& vertices,
                                        const std::vector<std::uint32_t>& indices,
                                        const NavBuildSettings& settings) const override;
    bool LoadMesh(const std::vector<unsigned char>& bytes, const std::vector<glm::vec3>& vertices,
                  const std::vector<std::uint32_t>& indices, const NavBuildSettings& settings) override;

    // The agent is snapped to the nearest mesh point; away from the mesh it waits, unplaced, for a Warp or a
    // Build.
    AgentId AddAgent(const glm::vec3& pos, const AgentParams& params, std::string* error) override;
    void RemoveAgent(AgentId id, std::string* error) override;
    void SetParams(AgentId id, const AgentParams& params, std::string* error) override;
    std::size_t AgentCount() const;

    // Snapped to the nearest mesh point; false (and nothing changes) when nothing is near or the agent is
    // unplaced.
    bool SetDestination(AgentId id, const glm::vec3& target, std::string* error) override;
    glm::vec3 Destination(AgentId id) const override; // the agent's position until a destination is set
    void Step(float dt, std::string* error) override; // dt <= 0 changes nothing

    glm::vec3 Position(AgentId id) const override;
    glm::vec3 Velocity(AgentId id) const override; // displacement of the last step over its dt
    glm::vec3 SteeringTarget(AgentId id) const;    // next corner of the path, or the position without a path
    // Moves the agent (snapped to the mesh) and plans again towards its destination.
    void Warp(AgentId id, const glm::vec3& pos, std::string* error) override;

    float RemainingDistance(
        AgentId id) const override; // 0 with no path, +infinity while pending, else the rest of the path
    bool
    PathPending(AgentId id) const override; // from SetDestination until the next Step of the enabled agent
    bool HasPath(AgentId id) const override;
    bool PathPartial(AgentId id) const; // the destination is unreachable; the path ends as near as it gets
    bool IsOnMesh(AgentId id) const;

    // A disabled agent stands still and keeps its destination and path.
    void SetEnabled(AgentId id, bool enabled, std::string* error) override;
    void Stop(AgentId id, std::string* error) override; // stands at once but keeps its path
    void Resume(AgentId id, std::string* error) override;
    bool IsStopped(AgentId id) const;

    // The mesh's lines come from Recast's debug utilities, kept until the next bake.
    void MeshLines(std::vector<NavLine>& inner, std::vector<NavLine>& outer) const override;
    void PathLines(AgentId id, std::vector<NavLine>& out) const override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace kestrin::detour
