/*
 * Gathers the registration calls of the engine and of each gameplay subsystem into one function,
 * and passes backend setup on to the default installer.
 */
#include "game.h"

#include "audio/register.h"
#include "backends/install.h"
#include "characters/register.h"
#include "platform/register.h"
#include "player/register.h"
#include "progress/register.h"
#include "rendering/register.h"
#include "scripting/register.h"

namespace kestrin {

// A new subsystem needs its own call here, or its components are not registered through this
// function.
void RegisterGameComponents() {
    RegisterEngineComponents();
    RegisterPlayerComponents();
    RegisterAudioComponents();
    RegisterCharactersComponents();
    RegisterProgressComponents();
    RegisterScriptingComponents();
    RegisterRenderingComponents();
}

void InstallBackends(Engine& engine) { InstallDefaultBackends(engine); }

} // namespace kestrin
