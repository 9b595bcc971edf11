#pragma once
// Baked navigation meshes kept for unchanged input: the last bake in memory (a reload bakes the same level
// again), and each bake on disk for the next start, in the cache folder. An entry holds the whole input it
// was baked from and is used only for exactly that input; a damaged file is ignored (and replaced).
#include "backends/detour/nav_world.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin::detour::detail {

// $XDG_CACHE_HOME/kestrin, else ~/.cache/kestrin; empty when neither is set. KESTRIN_NAV_CACHE overrides it
// ("off" keeps bakes in memory only).
std::string NavCacheFolder();

// The Detour tile data baked from this input, from memory or disk; false when there is none or it is
// damaged.
bool FindBake(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
              const NavBuildSettings& settings, std::vector<unsigned char>& data);
// Keeps the data of a fresh bake in memory, and writes it to the cache folder when there is one.
void KeepBake(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
              const NavBuildSettings& settings, const unsigned char* data, std::size_t size);
// The file an input's bake is kept in (empty without a cache folder).
std::string BakeFile(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                     const NavBuildSettings& settings);
// Forgets the bake kept in memory, so that the next lookup reads the disk.
void ForgetBakeInMemory();

} // namespace kestrin::detour::detail
