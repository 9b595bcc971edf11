/*
 * Calls StaticDesc on each effect and motion component; a new one needs its own line for this call
 * to reach it.
 */
#include "scripting/env_register.h"

#include "scripting/env_effects.h"
#include "scripting/env_motion.h"

namespace kestrin {

void RegisterEnvironmentComponents() {
    ChangeFogAndCameraRenderColor::StaticDesc();
    LightCurveAnimator::StaticDesc();
    SetShadowsFullResolution::StaticDesc();
    ObjectRotator::StaticDesc();
    ObjectTranslator::StaticDesc();
    LookAtTargetName::StaticDesc();
}

} // namespace kestrin
