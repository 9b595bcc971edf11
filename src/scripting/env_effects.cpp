/*
 * Adjusts rendering while a level runs, in three independent components. The fog one looks up the
 * main camera at Start and shifts colours and distances a little each frame; the light one records
 * base strengths at Start and scales them by a curve, removing itself when there is no light; the
 * shadow one writes its settings once, in Awake. Fog and quality are engine-wide state, so two
 * components writing them act on the same values.
 */
#include "scripting/env_effects.h"

#include "platform/level.h"

namespace kestrin {

KESTRIN_DESCRIBE(ChangeFogAndCameraRenderColor, "",
                 ({KESTRIN_FIELD(ChangeFogAndCameraRenderColor, toColor),
                   KESTRIN_FIELD(ChangeFogAndCameraRenderColor, fogDistanceStart),
                   KESTRIN_FIELD(ChangeFogAndCameraRenderColor, fogDistanceMax)}),
                 ({KESTRIN_OP(ChangeFogAndCameraRenderColor, SetColors)}))
KESTRIN_DESCRIBE(
    LightCurveAnimator, "",
    ({KESTRIN_FIELD(LightCurveAnimator, LightFactor), KESTRIN_FIELD(LightCurveAnimator, LightMaterial),
      KESTRIN_FIELD(LightCurveAnimator, FactorSpeed), KESTRIN_FIELD(LightCurveAnimator, active)}),
    ({KESTRIN_OP(LightCurveAnimator, DestroyComp)}))
KESTRIN_DESCRIBE(SetShadowsFullResolution, "", ({}), ({}))

namespace {

constexpr const char* kEmission = "_EmissionFactor";

} // namespace

// ---- ChangeFogAndCameraRenderColor ----

void ChangeFogAndCameraRenderColor::Start() {
    // Looked up once: if this camera goes away, SetColors stops changing the fog as well.
    camFps_ = Camera::main();
    if (camFps_) Debug::Log(*this, "fog and background drifting toward their new colour");
}

void ChangeFogAndCameraRenderColor::SetColors() {
    // The camera comes first: without it the step stops before touching the fog.
    Camera* cam = camFps_.get();
    if (!cam) return;
    // At 60 frames per second this is about 0.0033 per call. Each Fade starts from the value now
    // in place, so the drift carries on from whatever other code has set.
    const float t = Time::deltaTime() * 0.2f;
    cam->backgroundColor = Fade(cam->backgroundColor, toColor, t);
    RenderSettingsState& fog = RenderSettings::Get();
    fog.fogColor = Fade(fog.fogColor, toColor, t);
    fog.fogStartDistance = Fade(fog.fogStartDistance, fogDistanceStart, t);
    fog.fogEndDistance = Fade(fog.fogEndDistance, fogDistanceMax, t);
}

// ---- LightCurveAnimator ----

void LightCurveAnimator::Start() {
    Light* light = GetComponent<Light>();
    if (!light) {
        // Destroy does not leave this method; without the return the null light would be read
        // below.
        DestroyComp();
        return;
    }
    // These bases stay fixed, so the factor does not compound: a base of 2 with a curve value of
    // 0.5 gives 1 on every frame.
    LightComp_ = light;
    ActualLightFactor_ = light->intensity;
    if (auto* r = LightMaterial.get()) ActualLightMaterialFactor_ = r->material().GetFloat(kEmission);
}

void LightCurveAnimator::Update() {
    Light* light = LightComp_.get();
    // Clearing active leaves the light at its last computed strength, not at its base.
    if (!light || !active) return;
    // Game time since the game started, so the phase depends on how long the game has run.
    const float v = LightFactor.Evaluate(Time::time() * FactorSpeed);
    light->intensity = ActualLightFactor_ * v;
    if (auto* r = LightMaterial.get()) r->material().SetFloat(kEmission, ActualLightMaterialFactor_ * v);
}

void LightCurveAnimator::DestroyComp() {
    Debug::LogWarning("Light curve animator script can\u00b4t find light component on gameobject : " +
                      gameObject().name + "Destroying Component...");
    Destroy(this);
}

void LightCurveAnimator::Validate(LevelWarnings& w) const {
    // A missing light is reported by the component itself before its first frame.
    if (LightFactor.keys.empty()) w.Warn("LightFactor", "the curve has no keys: the light is held dark");
}

// ---- SetShadowsFullResolution ----

void SetShadowsFullResolution::Awake() {
    gameObject().SetSurviveSceneLoads(true);
    QualityState& q = Engine::Get().render().quality;
    q.shadowDistance = 25;
    q.shadows = ShadowQuality::All;
    Debug::Log(*this, "shadows at distance 25, hard and soft");
}

} // namespace kestrin
