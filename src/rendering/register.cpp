/*
 * Calls StaticDesc on five component types from one function, so the caller needs to name none of
 * the classes itself.
 */
#include "rendering/register.h"

#include "rendering/feature_switch.h"
#include "rendering/figure_rig.h"
#include "rendering/small_shadow_optimizer.h"
#include "rendering/spinner.h"

namespace kestrin {

void RegisterRenderingComponents() {
    SmallShadowOptimizer::StaticDesc();
    SwitchFeatures_SmallShadows::StaticDesc();
    FPS_SS::StaticDesc();
    Spinner::StaticDesc();
    FigureRig::StaticDesc();
}

} // namespace kestrin
