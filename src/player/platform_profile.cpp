/*
 * Carries device state into the player's components by writing their public fields every frame.
 * One component picks a profile from whether a controller is connected and pushes it to the
 * movement, the look and the back buttons; the other copies the joystick direction and the touch
 * drag to the movement and the look. The receivers act on these values in their own updates.
 */
#include "player/platform_profile.h"

#include "platform/input.h"
#include "platform/level.h"

namespace kestrin {

KESTRIN_DESCRIBE(MasterPlatformerController, "",
                 ({KESTRIN_FIELD(MasterPlatformerController, Plataforma),
                   KESTRIN_FIELD(MasterPlatformerController, Controller),
                   KESTRIN_FIELD(MasterPlatformerController, Mouse),
                   KESTRIN_FIELD(MasterPlatformerController, ButtonAlternate)}),
                 ({}))
KESTRIN_DESCRIBE(ScreenPad, "",
                 ({KESTRIN_FIELD(ScreenPad, Field), KESTRIN_FIELD(ScreenPad, Joy),
                   KESTRIN_FIELD(ScreenPad, CameraController), KESTRIN_FIELD(ScreenPad, Controller)}),
                 ({}))

void MasterPlatformerController::Validate(LevelWarnings& w) const {
    // The chain follows the early returns of Push(), so only the first gap is reported.
    if (!Controller)
        w.Empty("Controller", "the profile reaches neither the movement, the look nor the back buttons");
    else if (!Mouse)
        w.Empty("Mouse", "the profile reaches the movement only");
    for (std::size_t i = 0; i < ButtonAlternate.size(); ++i)
        if (!ButtonAlternate[i])
            w.Warn("ButtonAlternate/" + std::to_string(i),
                   "empty entry: the profile reaches no back button from here on");
}

// Pushes the profile stored in the level, before the first Update replaces it with the detected
// one. A back button takes it up only if its own Awake runs later.
void MasterPlatformerController::Awake() { Push(); }

// Only whether any controller is connected counts, not which.
void MasterPlatformerController::Update() {
    Plataforma = Input::GetJoystickNames().empty() ? SpecificPlatform::Android : SpecificPlatform::Windows;
    Push();
}

// The three enumerations number the profiles differently, so each value is translated by name.
void MasterPlatformerController::Push() {
    // Windows is 0 here but 1 in the receiving enumerations, so a plain cast would swap the
    // profiles.
    bool windows = Plataforma == SpecificPlatform::Windows;
    PlayerController* controller = Controller.get();
    if (!controller) return;
    controller->PlatformConfig =
        windows ? PlayerController::JoystickCongif::Windows : PlayerController::JoystickCongif::Android;
    MouseLook* mouse = Mouse.get();
    if (!mouse) return;
    mouse->PlatformConfig = windows ? MouseLook::JoystickCongif::Windows : MouseLook::JoystickCongif::Android;
    // An empty entry ends the loop: with A, empty, C only A is set. A button configured as
    // OnlyBack is overwritten as well.
    for (auto& ref : ButtonAlternate) {
        BackButtonAlternate* b = ref.get();
        if (!b) return;
        b->Config = windows ? BackButtonAlternate::Configuration::Windows
                            : BackButtonAlternate::Configuration::Android;
    }
}

void ScreenPad::Validate(LevelWarnings& w) const {
    if (!Controller)
        w.Empty("Controller", "the joystick moves nothing and the touch field turns nothing");
    else if (!Joy)
        w.Empty("Joy", "the joystick moves nothing and the touch field turns nothing");
    else if (!CameraController)
        w.Empty("CameraController", "the touch field turns nothing");
    else if (!Field)
        w.Empty("Field", "the touch field turns nothing");
}

void ScreenPad::Update() {
    PlayerController* controller = Controller.get();
    Joystick* joy = Joy.get();
    if (!controller || !joy) return;
    // Copied before the look is checked, so the joystick works without a touch field. The movement
    // adds this to the axis input only under its Android profile.
    controller->VirtualMove = joy->Direction;
    MouseLook* look = CameraController.get();
    TouchField* field = Field.get();
    if (!look || !field) return;
    // MouseLook applies Around again each frame without clearing it, so this copy has to keep
    // running for the turn to stop when the drag does.
    look->Around = field->TouchDist;
}

} // namespace kestrin
