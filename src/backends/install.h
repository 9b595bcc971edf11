#pragma once
#include <cstddef>

namespace kestrin {
class Engine;
// Physics on Bullet and navigation on Detour for an engine.
void InstallDefaultBackends(Engine& engine);

// Heap allocations Bullet and Detour made so far (they do not go through operator new). Bullet's small
// blocks come from free lists that keep what it releases, as its broadphase releases and takes back tree
// nodes every frame; only growth reaches the heap.
std::size_t BackendHeapAllocations();
// True once those allocators are in place (before main); the backends call it so that the linker keeps them.
bool BackendAllocatorsInstalled();
} // namespace kestrin
