#pragma once
// Small level texts for the player tests: a floor, the player body and its camera, and the player's helpers.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/physics.h"
#include "player/back_buttons.h"
#include "player/footsteps_controller.h"
#include "player/mouse_look.h"
#include "player/pause_manager.h"
#include "player/platform_profile.h"
#include "player/player_controller.h"
#include "player/register.h"
#include "player/run_stamina_effect.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin::testing {

inline constexpr float kDt = 1.0f / 60.0f;

// A static 40 x 1 x 40 floor whose top face is at y = 0.
inline std::string FloorJson(const std::string& tag = "Concrete") {
    return R"({"id": "floor", "name": "Floor", "tag": ")" + tag +
           R"(", "static": true, "position": [0, -0.5, 0],
               "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]})";
}

// The body (character body, animator, movement) standing on the floor, and its camera child with the look.
inline std::string BodyJson(const std::string& profile = "Windows", const std::string& pos = "[0, 0.95, 0]",
                            const std::string& extraController = "") {
    return R"({"id": "body", "name": "Player", "tag": "Player", "position": )" + pos + R"(,
      "components": [
        {"type": "CharacterBody", "radius": 0.4, "height": 1.8},
        {"type": "Animator", "controller": "controllers/player.json"},
        {"type": "PlayerController", "PlatformConfig": ")" +
           profile + R"(",
         "Anim": {"object": "body", "component": "Animator"},
         "Controller": {"object": "body", "component": "CharacterBody"})" +
           extraController + R"(}]},
    {"id": "cam", "name": "Camera", "tag": "MainCamera", "parent": "body", "position": [0, 0.7, 0],
      "components": [{"type": "MouseLook", "PlatformConfig": ")" +
           profile + R"(", "PlayerBody": {"object": "body"}}]})";
}

// A world with the player's components registered and input driven by the test.
class PlayerWorld : public ::testing::Test {
  protected:
    PlayerWorld() {
        RegisterPlayerComponents();
        w.engine().input().SetManual(true);
    }
    void Load(const std::string& text) { w.Load(text); }
    template <typename T> T* Get(const std::string& id) { return w.Get<T>(id); }
    DeviceState& in() { return w.engine().input().manual(); }
    void Axes(float h, float v) { in().axisOverrides = {{"Horizontal", h}, {"Vertical", v}}; }
    bool Warned(const std::string& part) { return w.Warned(part) > 0; }
    World w;
};

} // namespace kestrin::testing
