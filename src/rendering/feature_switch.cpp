#include "rendering/feature_switch.h"

#include "platform/app.h"
#include "platform/input.h"
#include "platform/level.h"
#include "platform/render.h"

namespace kestrin {

KESTRIN_DESCRIBE(SwitchFeatures_SmallShadows, "", ({}), ({}))
KESTRIN_DESCRIBE(FPS_SS, "", ({}), ({}))

int SwitchFeatures_SmallShadows::selection = 0;

std::string SwitchFeatures_SmallShadows::GetCurrentFeatureString() {
    // Only 0 enables the culling, so every other value reads as "without".
    return selection == 0 ? "Rendering with SmallShadowsOptimizer"
                          : "Rendering without SmallShadowsOptimizer";
}

void SwitchFeatures_SmallShadows::Start() {
    smallShadows = Ref<SmallShadowOptimizer>(GetComponent<SmallShadowOptimizer>());
}

void SwitchFeatures_SmallShadows::Update() {
    const bool keyPressed = Input::GetButtonDown("Xbox_A") || Input::GetKeyDown("space");
    // A touch counts only when no key did, so a key and a touch in one frame make one press.
    const bool pressed =
        keyPressed || (Input::touchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began);
    if (pressed) selection = (selection + 1) % 2;
    // Every frame, so that the culling follows the selection from the first frame of every scene.
    if (SmallShadowOptimizer* s = smallShadows.get()) s->SetEnabled(selection == 0);
}

void SwitchFeatures_SmallShadows::Validate(LevelWarnings& w) const {
    if (!GetComponent<SmallShadowOptimizer>())
        w.Warn("smallShadows", "no SmallShadowOptimizer on this object: a press toggles the selection only");
}

void FPS_SS::Start() {
    TextC = Ref<Text>(GetComponent<Text>());
    Engine::Get().app().targetFrameRate = 200;
}

void FPS_SS::Update() {
    TimePassed += Time::deltaTime();
    if (TimePassed > 1.0f) {
        if (Text* label = TextC.get()) {
            const RenderState& r = Engine::Get().render();
            label->text = "FPS " + std::to_string(Frames) + " " + std::to_string(r.screenWidth) + " x " +
                          std::to_string(r.screenHeight) + " " + r.graphicsDeviceName + "\n" +
                          SwitchFeatures_SmallShadows::GetCurrentFeatureString() +
                          "\n(Press space to toggle)";
        }
        Frames = 0;
        TimePassed = 0;
    }
    ++Frames;
}

void FPS_SS::Validate(LevelWarnings& w) const {
    if (!GetComponent<Text>())
        w.Warn("TextC", "no Text label on this object: the frames are counted but not shown");
}

} // namespace kestrin
