#pragma once
// Measuring what the small-shadow culling gains: a press toggles it, and a label reports the frame rate.
#include "platform/engine.h"
#include "platform/ui.h"
#include "rendering/small_shadow_optimizer.h"

#include <string>

namespace kestrin {

class SwitchFeatures_SmallShadows : public Component {
    KESTRIN_COMPONENT(SwitchFeatures_SmallShadows)
  private:
    Ref<SmallShadowOptimizer> smallShadows;

  public:
    // Shared by every switcher in every scene for the whole run: 0 culling on, 1 culling off.
    static int selection;
    static std::string GetCurrentFeatureString();

    void Start() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

class FPS_SS : public Component {
    KESTRIN_COMPONENT(FPS_SS)
  public:
    void Start() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

  private:
    Ref<Text> TextC;
    int Frames = 0;
    float TimePassed = 0;
};

} // namespace kestrin
