/*
 * Calls StaticDesc() once for each of the nine component types declared in the player headers
 * included here; a newly added component type needs its own include and its own call.
 */
#include "player/register.h"

#include "player/back_buttons.h"
#include "player/footsteps_controller.h"
#include "player/mouse_look.h"
#include "player/pause_manager.h"
#include "player/platform_profile.h"
#include "player/player_controller.h"
#include "player/run_stamina_effect.h"

namespace kestrin {

void RegisterPlayerComponents() {
    PlayerController::StaticDesc();
    MouseLook::StaticDesc();
    MasterPlatformerController::StaticDesc();
    ScreenPad::StaticDesc();
    FootstepsController::StaticDesc();
    RunStaminaEffect::StaticDesc();
    BackButton::StaticDesc();
    BackButtonAlternate::StaticDesc();
    PauseManager::StaticDesc();
}

} // namespace kestrin
