#pragma once
// Effects that change the look of a level while it runs: fog and background drift, lights on curves, and the
// global shadow settings.
#include "platform/animation.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace kestrin {

class ChangeFogAndCameraRenderColor : public Component {
    KESTRIN_COMPONENT(ChangeFogAndCameraRenderColor)
  public:
    Color toColor;
    float fogDistanceStart = 10;
    float fogDistanceMax = 50;

    void SetColors();
    Camera* camFps() const { return camFps_.get(); }

    void Start() override;
    void Update() override { SetColors(); }

  private:
    Ref<Camera> camFps_;
};

class LightCurveAnimator : public Component {
    KESTRIN_COMPONENT(LightCurveAnimator)
  public:
    Curve LightFactor;
    Ref<MeshRenderer> LightMaterial;
    float FactorSpeed = 1;
    bool active = true;

    void DestroyComp();
    Light* LightComp() const { return LightComp_.get(); }

    void Start() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

  private:
    Ref<Light> LightComp_;
    float ActualLightFactor_ = 0;
    float ActualLightMaterialFactor_ = 0;
};

class SetShadowsFullResolution : public Component {
    KESTRIN_COMPONENT(SetShadowsFullResolution)
  public:
    void Awake() override;
};

} // namespace kestrin
