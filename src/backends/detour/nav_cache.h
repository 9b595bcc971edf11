#pragma once
// A baked mesh as the bytes the engine keeps in its bake cache (platform/nav_bake_cache.h), and back. The
// bytes hold the whole input the mesh was baked from, and give a mesh only for exactly that input: a damaged,
// stale or foreign entry is refused, whatever its file was called.
#include "backends/detour/nav_world.h"

#include <cstdint>
#include <vector>

namespace kestrin::detour::detail {

// The entry of tile data baked from this input.
std::vector<unsigned char> EntryBytes(const std::vector<glm::vec3>& vertices,
                                      const std::vector<std::uint32_t>& indices,
                                      const NavBuildSettings& settings, const unsigned char* data,
                                      std::size_t size);
// The tile data of an entry made for exactly this input; false when the bytes are cut short, do not add up,
// carry another input or layout, or were changed since.
bool TileDataOf(const std::vector<unsigned char>& entry, const std::vector<glm::vec3>& vertices,
                const std::vector<std::uint32_t>& indices, const NavBuildSettings& settings,
                std::vector<unsigned char>& data);

} // namespace kestrin::detour::detail
