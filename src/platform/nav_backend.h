#pragma once
// The navigation facility's backend interface (Recast/Detour in the game). Plain types only.
#include "platform/backend_error.h"
#include "platform/types.h"

#include <string>
#include <vector>

namespace kestrin {

// A debug line of the navigation mesh or of a path, in world space.
struct NavLine {
    Vector3 from{0}, to{0};
};

// A call given an unusable argument (an unknown id, a non-finite value) does nothing or falls back on a
// default, and says so in `error` (backend_error.h). A failed add (no mesh, a non-finite position or setting)
// returns the empty id.
class NavBackend {
  public:
    virtual ~NavBackend() = default;
    virtual bool Build(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                       const NavBakeSettings&, std::string* error) = 0;
    virtual bool HasMesh() const = 0;
    // The engine keeps bakes for unchanged input (platform/nav_bake_cache.h); the backend only turns a mesh
    // into bytes and back. SaveMesh: the mesh with the input last given to Build, as bytes; empty without a
    // mesh. LoadMesh: the mesh from bytes SaveMesh gave for exactly this input, taken as Build takes a fresh
    // bake; false, with the mesh as it was and nothing reported, for bytes that are damaged, stale or another
    // input's.
    virtual std::vector<unsigned char> SaveMesh(const std::vector<Vector3>& vertices,
                                                const std::vector<std::uint32_t>& indices,
                                                const NavBakeSettings& settings) const {
        (void)vertices;
        (void)indices;
        (void)settings;
        return {};
    }
    virtual bool LoadMesh(const std::vector<unsigned char>& bytes, const std::vector<Vector3>& vertices,
                          const std::vector<std::uint32_t>& indices, const NavBakeSettings& settings) {
        (void)bytes;
        (void)vertices;
        (void)indices;
        (void)settings;
        return false;
    }
    virtual AgentId AddAgent(const Vector3& pos, const NavAgentParams&, std::string* error) = 0;
    virtual void RemoveAgent(AgentId id, std::string* error) = 0;
    virtual void SetParams(AgentId id, const NavAgentParams&, std::string* error) = 0;
    virtual bool SetDestination(AgentId id, const Vector3& target, std::string* error) = 0;
    virtual Vector3 Destination(AgentId id) const = 0;
    virtual void Step(float dt, std::string* error) = 0;
    virtual Vector3 Position(AgentId id) const = 0;
    virtual Vector3 Velocity(AgentId id) const = 0;
    virtual void Warp(AgentId id, const Vector3& pos, std::string* error) = 0;
    virtual float RemainingDistance(AgentId id) const = 0;
    virtual bool PathPending(AgentId id) const = 0;
    virtual bool HasPath(AgentId id) const = 0;
    virtual void SetEnabled(AgentId id, bool on, std::string* error) = 0;
    virtual void Stop(AgentId id, std::string* error) = 0;
    virtual void Resume(AgentId id, std::string* error) = 0;

    // Debug lines, asked for only while they are shown. The mesh's polygon edges: those between two polygons
    // in `inner`, the borders where walking ends in `outer` (both appended; nothing without a mesh).
    virtual void MeshLines(std::vector<NavLine>& inner, std::vector<NavLine>& outer) const {
        (void)inner;
        (void)outer;
    }
    // The agent's path from where it stands, corner by corner, to the end of its path (appended; nothing
    // without a path).
    virtual void PathLines(AgentId id, std::vector<NavLine>& out) const {
        (void)id;
        (void)out;
    }
};

} // namespace kestrin
