#pragma once
// Per-frame motion of level objects: turning and moving by fixed amounts, and facing a tagged object.
// Amounts are per frame, not per second, so the speed follows the frame rate.
#include "platform/engine.h"

#include <string>

namespace kestrin {

class ObjectRotator : public Component {
    KESTRIN_COMPONENT(ObjectRotator)
  public:
    Ref<Transform> Target;
    float Speed = 0;
    Vector3 DirectionTo{0};

    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

class ObjectTranslator : public Component {
    KESTRIN_COMPONENT(ObjectTranslator)
  public:
    Ref<Transform> Target;
    float Speed = 0;
    Vector3 Dir{0};

    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

class LookAtTargetName : public Component {
    KESTRIN_COMPONENT(LookAtTargetName)
  public:
    Ref<GameObject> Target;
    std::string TagTo = "MainCamera";

    void Update() override;
};

} // namespace kestrin
