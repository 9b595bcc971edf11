#pragma once
// Limb placement: during the animator's inverse-kinematics pass, each limb goal is moved onto the surface
// found under its animated position, and turned to the surface's normal.
#include "platform/animation.h"
#include "platform/engine.h"

namespace kestrin {

// What foot and hand placement share: the fields, the placement step and its checks. Each component names
// the pair of goals it places; the base is not a component of its own, so level files never name it.
class LimbController : public Component {
  public:
    Ref<Animator> Anim;
    int Layer = 0; // layer mask
    float Distances = 0.0f;

    void OnAnimatorIK(int layerIndex) override;
    void Validate(LevelWarnings& w) const override;

  protected:
    LimbController(AvatarIKGoal first, AvatarIKGoal second) : first_(first), second_(second) {}

  private:
    AvatarIKGoal first_, second_;
};

class FootController : public LimbController {
    KESTRIN_COMPONENT(FootController)
  public:
    FootController() : LimbController(AvatarIKGoal::LeftFoot, AvatarIKGoal::RightFoot) {}
};

class HandController : public LimbController {
    KESTRIN_COMPONENT(HandController)
  public:
    HandController() : LimbController(AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand) {}
};

} // namespace kestrin
