/*
 * Plugs a Bullet physics world and a Detour navigation world into an engine.
 */
#include "backends/install.h"

#include "backends/bullet/physics_world.h"
#include "backends/detour/nav_world.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace kestrin {

// Each call makes new worlds, so nothing is shared between engines.
void InstallDefaultBackends(Engine& engine) {
    engine.physics().SetBackend(std::make_unique<bullet::PhysicsWorld>());
    engine.navigation().SetBackend(std::make_unique<detour::NavWorld>());
}

} // namespace kestrin
