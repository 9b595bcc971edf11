#pragma once
// The Recast bake: level triangles in, a single-tile Detour mesh out.
#include "backends/detour/nav_world.h"

#include <DetourNavMesh.h>

#include <memory>

namespace kestrin::detour::detail {

struct NavMeshDeleter {
    void operator()(dtNavMesh* mesh) const { dtFreeNavMesh(mesh); }
};
using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDeleter>;

// Polygon flag every walkable polygon carries, so the default query filter accepts it.
inline constexpr unsigned short kWalkFlag = 1;

// The checks of settings and triangles a bake starts with; false with the reason in error.
bool CheckInput(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                const NavBuildSettings& settings, std::string& error);
// The mesh over a copy of tile data; null when Detour refuses the data.
NavMeshPtr MeshFromData(const std::vector<unsigned char>& bytes);
// Returns null with the reason in error when the input is unusable or nothing walkable came out.
NavMeshPtr BakeNavMesh(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                       const NavBuildSettings& settings, std::string& error);

} // namespace kestrin::detour::detail
