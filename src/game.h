#pragma once
#include <string>

namespace kestrin {
class Engine;
// Registers every component class of the game (engine and gameplay).
void RegisterGameComponents();
// Gives an engine its real backends: Bullet physics, Detour navigation.
void InstallBackends(Engine& engine);
} // namespace kestrin
