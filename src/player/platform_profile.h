#pragma once
// The device profile (game controller or touch) pushed into the player and the back buttons, and the touch
// controls copied into the player.
#include "platform/engine.h"
#include "platform/ui.h"
#include "player/back_buttons.h"
#include "player/mouse_look.h"
#include "player/player_controller.h"

#include <vector>

namespace kestrin {

class MasterPlatformerController : public Component {
    KESTRIN_COMPONENT(MasterPlatformerController)
  public:
    enum class SpecificPlatform { Windows = 0, Android = 1 };

    SpecificPlatform Plataforma = SpecificPlatform::Windows;
    Ref<PlayerController> Controller;
    Ref<MouseLook> Mouse;
    std::vector<Ref<BackButtonAlternate>> ButtonAlternate;

    void Awake() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

  private:
    void Push();
};
KESTRIN_ENUM(MasterPlatformerController::SpecificPlatform, Windows, Android)

class ScreenPad : public Component {
    KESTRIN_COMPONENT(ScreenPad)
  public:
    Ref<TouchField> Field;
    Ref<Joystick> Joy;
    Ref<MouseLook> CameraController;
    Ref<PlayerController> Controller;

    void Update() override;
    void Validate(LevelWarnings& w) const override;
};

} // namespace kestrin
