#pragma once

namespace kestrin {
class Engine;
// Physics on Bullet and navigation on Detour for an engine.
void InstallDefaultBackends(Engine& engine);
} // namespace kestrin
