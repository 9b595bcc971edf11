#pragma once
// Baked navigation meshes kept for unchanged input: the last bake in memory (a reload bakes the same level
// again), and each bake on disk for the next start, in the cache folder. These files are the engine's; the
// backend only turns a mesh into bytes and back, and refuses bytes that are not for exactly the input given
// (NavBackend::LoadMesh), so a damaged or stale file is baked again and replaced.
#include "platform/nav_backend.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

// $XDG_CACHE_HOME/kestrin, else ~/.cache/kestrin; empty when neither is set. KESTRIN_NAV_CACHE overrides it
// ("off" keeps bakes in memory only).
std::string NavCacheFolder();

// The file an input's bake is kept in (empty without a cache folder).
std::string NavBakeFile(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                        const NavBakeSettings& settings);

// The bytes kept for this input, from memory or else from its file; false when there are none. Whether they
// make a mesh is the backend's to say.
bool FindNavBake(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                 const NavBakeSettings& settings, std::vector<unsigned char>& bytes);

// The backend's mesh for this input: the kept bake when the backend takes it, else a fresh bake, which is
// then kept. False with Build's reason in error.
bool BuildNavMesh(NavBackend& backend, const std::vector<Vector3>& vertices,
                  const std::vector<std::uint32_t>& indices, const NavBakeSettings& settings,
                  std::string* error);

// Forgets the bake kept in memory, so that the next lookup reads the disk.
void ForgetNavBakeInMemory();

} // namespace kestrin
