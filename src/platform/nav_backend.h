#pragma once
// The navigation facility's backend interface (Recast/Detour in the game). Plain types only.
#include "platform/types.h"

#include <string>
#include <vector>

namespace kestrin {

// A failed add (no mesh, a non-finite position or setting) returns the empty id.
class NavBackend {
  public:
    virtual ~NavBackend() = default;
    virtual bool Build(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                       const NavBakeSettings&, std::string* error) = 0;
    virtual bool HasMesh() const = 0;
    virtual AgentId AddAgent(const Vector3& pos, const NavAgentParams&) = 0;
    virtual void RemoveAgent(AgentId id) = 0;
    virtual void SetParams(AgentId id, const NavAgentParams&) = 0;
    virtual bool SetDestination(AgentId id, const Vector3& target) = 0;
    virtual Vector3 Destination(AgentId id) const = 0;
    virtual void Step(float dt) = 0;
    virtual Vector3 Position(AgentId id) const = 0;
    virtual Vector3 Velocity(AgentId id) const = 0;
    virtual void Warp(AgentId id, const Vector3& pos) = 0;
    virtual float RemainingDistance(AgentId id) const = 0;
    virtual bool PathPending(AgentId id) const = 0;
    virtual bool HasPath(AgentId id) const = 0;
    virtual void SetEnabled(AgentId id, bool on) = 0;
    virtual void Stop(AgentId id) = 0;
    virtual void Resume(AgentId id) = 0;
};

} // namespace kestrin
