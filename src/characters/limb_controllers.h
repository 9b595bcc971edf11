#pragma once
// Limb placement: during the animator's inverse-kinematics pass, each limb goal is moved onto the surface
// found under its animated position, and turned to the surface's normal.
#include "platform/animation.h"
#include "platform/engine.h"

namespace kestrin {

class FootController : public Component {
    KESTRIN_COMPONENT(FootController)
  public:
    Ref<Animator> Anim;
    int Layer = 0; // layer mask
    float Distances = 0.0f;

    void OnAnimatorIK(int layerIndex) override;
    void Validate(LevelWarnings& w) const override;
};

class HandController : public Component {
    KESTRIN_COMPONENT(HandController)
  public:
    Ref<Animator> Anim;
    int Layer = 0; // layer mask
    float Distances = 0.0f;

    void OnAnimatorIK(int layerIndex) override;
    void Validate(LevelWarnings& w) const override;
};

} // namespace kestrin
