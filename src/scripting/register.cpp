/*
 * Gathers the registration of the scripting components into one call, by asking each listed class
 * for its static description. The environment group is reached through its own function, so its
 * headers stay out of this file. A new component has to be added to one of these two lists for
 * this call to reach it.
 */
#include "scripting/register.h"

#include "scripting/cinematics.h"
#include "scripting/code_panel.h"
#include "scripting/descontaminator.h"
#include "scripting/door_leaf.h"
#include "scripting/env_register.h"
#include "scripting/trigger_utilities.h"

namespace kestrin {

void RegisterScriptingComponents() {
    Cinematics::StaticDesc();
    HoldToCinema::StaticDesc();
    CallAnimationScriptTrigger::StaticDesc();
    Descontaminator::StaticDesc();
    DoorLeaf::StaticDesc();
    ActiveByCondition::StaticDesc();
    AreaObjects::StaticDesc();
    TirggerActivator::StaticDesc();
    TriggerObjectDesactivator::StaticDesc();
    TriggerObjectDestructor::StaticDesc();
    TimeObjectDestructor::StaticDesc();
    StartObjectActivator::StaticDesc();
    StartRandomObjectActivator::StaticDesc();
    SpawnGO::StaticDesc();
    SetTagAtTime::StaticDesc();
    EmisorCondicional::StaticDesc();
    isKinematic::StaticDesc();
    CodeActivationObject::StaticDesc();
    Recolector::StaticDesc();
    Checador::StaticDesc();
    RegisterEnvironmentComponents();
}

} // namespace kestrin
