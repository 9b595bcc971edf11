/*
 * Calls StaticDesc on each component class of the characters code, then registers the footstep
 * asset type.
 */
#include "characters/register.h"

#include "characters/enemy_ai.h"
#include "characters/game_over.h"
#include "characters/limb_controllers.h"
#include "characters/npc_footstep_system.h"
#include "characters/npc_standard_enemy.h"
#include "characters/thir_character_ai.h"
#include "platform/level.h"

namespace kestrin {

void RegisterCharactersComponents() {
    EnemyAi::StaticDesc();
    EnemyAiAttack::StaticDesc();
    EnemyAiVoice::StaticDesc();
    WaypointHelper::StaticDesc();
    NpcStandardEnemy::StaticDesc();
    ThirCharacterAI::StaticDesc();
    NpcFootStepSystem::StaticDesc();
    FootController::StaticDesc();
    HandController::StaticDesc();
    GameOver::StaticDesc();
    GameOverLook::StaticDesc();
    // FootstepItem is a record that components refer to through Asset, not a component, so it
    // takes a different call from the classes above.
    RegisterDescribedAsset<FootstepItem>();
}

} // namespace kestrin
