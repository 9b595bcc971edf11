/*
 * Checks the fog, light curve and shadow components by loading small JSON scenes, stepping the
 * world with chosen frame times and reading back the render settings, lights and materials. The
 * Env fixture registers the components and owns the world, and string helpers supply the scene
 * parts. Fog lives in settings reached through a static Get() rather than through the world, so
 * the fog tests call BlackFog after loading to begin from known values.
 */
#include "platform/level.h"
#include "platform/render.h"
#include "scripting/env_effects.h"
#include "scripting/env_register.h"
#include "support/world.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

struct Env : ::testing::Test {
    Env() { RegisterEnvironmentComponents(); }
    testing::World w;
    // A failed assertion here leaves only this helper, not the test that called it, so the test
    // goes on with whatever was loaded.
    void Load(const std::string& objects) {
        std::string err;
        ASSERT_TRUE(w.LoadText(R"({"objects": [)" + objects + "]}", &err)) << err;
    }
    // Gives null when either the object or the component is missing, which the tests use to check
    // that a component has gone.
    template <typename T> T* Get(const std::string& id) {
        GameObject* g = w.Find(id);
        return g ? g->GetComponent<T>() : nullptr;
    }
    // Counts matches instead of stopping at the first, so a warning given twice is noticed.
    int WarningsWith(const std::string& part) const {
        int n = 0;
        for (auto& m : const_cast<testing::World&>(w).engine().warnings())
            n += m.find(part) != std::string::npos;
        return n;
    }
};

constexpr const char* kCamera =
    R"({"id": "cam", "name": "cam", "tag": "MainCamera", "components": [{"type": "Camera", "backgroundColor": [0, 0, 0, 1]}]})";
constexpr const char* kFog =
    R"({"id": "fog", "name": "fog", "components": [{"type": "ChangeFogAndCameraRenderColor", "toColor": [1, 1, 1, 1]}]})";

// Leaves known gaps to the targets: 1 for a white colour channel, 10 for the start distance and
// -250 for the end distance.
void BlackFog() {
    RenderSettingsState& f = RenderSettings::Get();
    f.fogColor = {0, 0, 0, 1};
    f.fogStartDistance = 0;
    f.fogEndDistance = 300;
}

TEST_F(Env, FogAndBackgroundCloseAFifthOfTheFrameTimeOfTheGapEachFrame) {
    Load(std::string(kCamera) + ", " + kFog);
    BlackFog();
    // At 0.1 seconds the share is 0.2 * 0.1 = 0.02 of the gap: a channel goes from 0 to 0.02, the
    // start distance from 0 to 0.2 and the end distance from 300 to 295.
    w.Step(1, 0.1f);
    const RenderSettingsState& f = RenderSettings::Get();
    for (float ch : {f.fogColor.r, f.fogColor.g, f.fogColor.b})
        EXPECT_NEAR(ch, 0.02f, 1e-6);
    EXPECT_FLOAT_EQ(f.fogColor.a, 1);
    const Color bg = Get<Camera>("cam")->backgroundColor;
    EXPECT_NEAR(bg.r, 0.02f, 1e-6);
    EXPECT_NEAR(bg.b, 0.02f, 1e-6);
    EXPECT_NEAR(f.fogStartDistance, 0.2f, 1e-6);
    EXPECT_NEAR(f.fogEndDistance, 300 + (50 - 300) * 0.02f, 1e-4);

    // Paused, nothing moves.
    w.engine().SetTimeScale(0);
    // A copy is needed because f refers to the live settings and would be compared with itself.
    const RenderSettingsState before = f;
    w.Step(20, 0.1f);
    EXPECT_EQ(f.fogColor, before.fogColor);
    EXPECT_FLOAT_EQ(f.fogStartDistance, before.fogStartDistance);
    EXPECT_FLOAT_EQ(f.fogEndDistance, before.fogEndDistance);

    // About 63% of the change after five seconds, and the targets are held once reached.
    w.engine().SetTimeScale(1);
    BlackFog();
    // Each frame leaves 1 - 0.2 / 60 of the gap. After 300 frames about 0.37 of it remains, hence
    // 0.63.
    w.StepSeconds(5, 1.0f / 60.0f);
    EXPECT_NEAR(f.fogColor.r, 0.63f, 0.01f);
    w.StepSeconds(200, 0.25f);
    EXPECT_NEAR(f.fogColor.g, 1, 1e-4);
    EXPECT_NEAR(f.fogStartDistance, 10, 1e-3);
    EXPECT_NEAR(f.fogEndDistance, 50, 1e-3);
}

TEST_F(Env, FogChangeWithoutAMainCameraChangesNothingAndALateActivationStillActs) {
    Load(std::string(kFog) + R"(, {"id": "late", "name": "late", "active": false, "components": [
         {"type": "ChangeFogAndCameraRenderColor", "toColor": [1, 0, 0, 1], "fogDistanceStart": 4}]})");
    BlackFog();
    w.Step(10, 0.1f);
    EXPECT_EQ(RenderSettings::Get().fogColor, (Color{0, 0, 0, 1}));
    EXPECT_FLOAT_EQ(RenderSettings::Get().fogStartDistance, 0);
    EXPECT_EQ(Get<ChangeFogAndCameraRenderColor>("fog")->camFps(), nullptr);

    // The camera found afterwards is not looked for again; a component activated later finds it.
    auto* cam = w.Create("cam2");
    cam->SetTag("MainCamera");
    w.Add<Camera>(cam);
    w.Step(1, 0.1f);
    EXPECT_FLOAT_EQ(RenderSettings::Get().fogStartDistance, 0);
    w.Find("late")->SetActive(true);
    w.Step(1, 0.1f);
    // Green staying at 0 shows that only the late component acts, as the first one would pull
    // towards white. The start distance moves by 0.02 of its gap of 4, which is 0.08.
    EXPECT_NEAR(RenderSettings::Get().fogColor.r, 0.02f, 1e-6);
    EXPECT_FLOAT_EQ(RenderSettings::Get().fogColor.g, 0);
    EXPECT_NEAR(RenderSettings::Get().fogStartDistance, 0.08f, 1e-6);
}

// The animator argument is a run of JSON members without braces, placed after the component's
// type. The base intensity of 2 is the factor in the expectations below.
std::string Lamp(const std::string& animator, const std::string& id = "lamp") {
    return R"({"id": ")" + id + R"(", "name": ")" + id +
           R"(", "components": [{"type": "Light", "intensity": 2},
               {"type": "LightCurveAnimator", )" +
           animator + "}]}";
}
constexpr const char* kGlow = R"({"id": "glow", "name": "glow", "components": [{"type": "MeshRenderer",
    "materialName": "Bulb", "materialFloatNames": ["_EmissionFactor"], "materialFloatValues": [3]}]},
    {"id": "other", "name": "other", "components": [{"type": "MeshRenderer",
    "materialName": "Bulb", "materialFloatNames": ["_EmissionFactor"], "materialFloatValues": [3]}]})";
// value = time: keys (0, 0) and (100, 100) with slope 1.
constexpr const char* kRamp =
    R"("LightFactor": {"keys": [{"time": 0, "value": 0, "inTangent": 1, "outTangent": 1},
                                {"time": 100, "value": 100, "inTangent": 1, "outTangent": 1}]})";

TEST_F(Env, LightCurveScalesTheBaseValuesByTheCurveAtGameTimeTimesFactorSpeed) {
    struct Case {
        float factorSpeed;
    } cases[] = {{1}, {2}, {0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factorSpeed);
        Load(Lamp(std::string(kRamp) + R"(, "LightMaterial": {"object": "glow", "component": "MeshRenderer"},
                  "FactorSpeed": )" +
                  std::to_string(c.factorSpeed)) +
             ", " + kGlow);
        Light* light = Get<Light>("lamp");
        for (int frame = 0; frame < 30; ++frame) {
            w.Step(1, 0.1f);
            // The expected value uses the engine's clock rather than the frame number, so it holds
            // whatever time earlier rounds have used. At time 0.3 and speed 2 the curve gives 0.6,
            // so the intensity is 1.2 and the emission 1.8.
            const float v = static_cast<float>(w.engine().time()) * c.factorSpeed;
            EXPECT_NEAR(light->intensity, 2 * v, 1e-3);
            EXPECT_NEAR(Get<MeshRenderer>("glow")->material().GetFloat("_EmissionFactor"), 3 * v, 1e-3);
        }
        // The glow is the renderer's own copy: another renderer of the same material is untouched.
        EXPECT_FLOAT_EQ(Get<MeshRenderer>("other")->material().GetFloat("_EmissionFactor"), 3);
    }
}

TEST_F(Env, ConstantCurveFromTheFirstFrameAndInactiveFreezes) {
    // A single key holds its value at other times too, so the lamp stays at 2 * 0.5 = 1.
    Load(Lamp(R"("LightFactor": {"keys": [{"time": 0, "value": 0.5}]})") + ", " + Lamp(kRamp, "ramp"));
    w.Step(1);
    EXPECT_FLOAT_EQ(Get<Light>("lamp")->intensity, 1);
    w.Step(10);
    EXPECT_FLOAT_EQ(Get<Light>("lamp")->intensity, 1);

    auto* ramp = Get<LightCurveAnimator>("ramp");
    ramp->active = false;
    const float frozen = Get<Light>("ramp")->intensity;
    w.Step(30);
    EXPECT_FLOAT_EQ(Get<Light>("ramp")->intensity, frozen); // not restored to its base of 2 either
    ramp->active = true;
    w.Step(1);
    // The curve follows game time, so the light jumps to the present value and does not resume
    // from where it froze.
    EXPECT_NEAR(Get<Light>("ramp")->intensity, 2 * w.engine().time(), 1e-3);

    // A light destroyed later: the animator stops without a fault.
    Destroy(Get<Light>("ramp"));
    w.Step(5);
    EXPECT_NE(Get<LightCurveAnimator>("ramp"), nullptr);
    EXPECT_EQ(Get<LightCurveAnimator>("ramp")->LightComp(), nullptr);
}

TEST_F(Env, LightCurveWithoutALightWarnsOnceAndRemovesItself) {
    Load(R"({"id": "bare", "name": "Ceiling lamp", "components": [{"type": "LightCurveAnimator", )" +
         std::string(kRamp) + "}]}");
    w.Step(3);
    // The message is compared whole, including the acute accent and the object's name running
    // straight into the next word.
    const std::string text = "Light curve animator script can\u00b4t find light component on gameobject : "
                             "Ceiling lampDestroying Component...";
    int exact = 0;
    for (auto& m : w.engine().warnings())
        exact += m == text;
    EXPECT_EQ(exact, 1);
    // Together with the exact count, this rules out a second message with the same beginning but
    // other wording.
    EXPECT_EQ(WarningsWith("Light curve animator"), 1);
    // The component removes itself but leaves its object in place.
    ASSERT_NE(w.Find("bare"), nullptr);
    EXPECT_EQ(Get<LightCurveAnimator>("bare"), nullptr);
}

TEST_F(Env, AnEmptyCurveIsReportedAtLoad) {
    Load(Lamp(R"("LightFactor": {"keys": []})"));
    EXPECT_EQ(WarningsWith("LightCurveAnimator.LightFactor: the curve has no keys"), 1);
    w.Step(2);
    // An empty curve counts as 0, so the light goes dark instead of keeping its base of 2.
    EXPECT_FLOAT_EQ(Get<Light>("lamp")->intensity, 0);
}

TEST_F(Env, ShadowsAreSetWhenCreatedAndTheObjectOutlivesTheScene) {
    // Both settings start away from the expected values, so the change is visible. No Step follows
    // the load, which ties it to creation.
    w.engine().render().quality.shadowDistance = 80;
    w.engine().render().quality.shadows = ShadowQuality::HardOnly;
    Load(R"({"id": "shadows", "name": "Shadows", "components": [{"type": "SetShadowsFullResolution"}]},
            {"id": "plain", "name": "plain"})");
    EXPECT_FLOAT_EQ(w.engine().render().quality.shadowDistance, 25);
    EXPECT_EQ(w.engine().render().quality.shadows, ShadowQuality::All);

    Load(R"({"id": "next", "name": "next", "components": [{"type": "SetShadowsFullResolution"}]})");
    w.Step(1);
    // The second load replaces the scene: the plain object goes, while the shadow object stays and
    // is joined by the new one, making two.
    EXPECT_NE(w.Find("shadows"), nullptr);
    EXPECT_EQ(w.Find("plain"), nullptr);
    EXPECT_EQ(w.engine().FindObjectsOfType<SetShadowsFullResolution>().size(), 2u);
}

} // namespace
} // namespace kestrin
