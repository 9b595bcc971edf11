#include "backends/install.h"

#include "backends/bullet/physics_world.h"
#include "backends/detour/nav_world.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace kestrin {

namespace {
// A backend's report of a bad call reaches the engine's log.
template <typename W> std::unique_ptr<W> Reporting(const char* facility) {
    auto w = std::make_unique<W>();
    w->SetErrorHandler([facility](const std::string& m) {
        if (auto* e = Engine::TryGet()) e->LogWarning(std::string(facility) + ": " + m);
    });
    return w;
}
} // namespace

void InstallDefaultBackends(Engine& engine) {
    engine.physics().SetBackend(Reporting<bullet::PhysicsWorld>("physics"));
    engine.navigation().SetBackend(Reporting<detour::NavWorld>("navigation"));
}

} // namespace kestrin
