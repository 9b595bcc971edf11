#include "backends/install.h"

#include "platform/navigation.h"
#include "platform/physics.h"

namespace kestrin {

std::unique_ptr<PhysicsBackend> MakeBulletPhysics();
std::unique_ptr<NavBackend> MakeDetourNavigation();

void InstallDefaultBackends(Engine& engine) {
    engine.physics().SetBackend(MakeBulletPhysics());
    engine.navigation().SetBackend(MakeDetourNavigation());
}

} // namespace kestrin
