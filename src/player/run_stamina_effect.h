#pragma once
// A stamina reserve in seconds of running, and the breathing of an exhausted player. Tiredness is heard only:
// it never slows the player.
#include "platform/audio.h"
#include "platform/engine.h"
#include "player/footsteps_controller.h"

#include <vector>

namespace kestrin {

class RunStaminaEffect : public Component {
    KESTRIN_COMPONENT(RunStaminaEffect)
  public:
    Ref<FootstepsController> controller;
    Ref<AudioSource> source;
    float runningCadence = 0.3f;
    std::vector<Asset<AudioClip>> breathClips;
    float stayCadence = 0.8f;
    std::vector<Asset<AudioClip>> breathStayClips;
    float timeStamina = 15;
    float maxStamina = 15;
    bool tired = false;

  private:
    float cad = 0;

  public:
    int times = 0;

    void Awake() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

    // Game time before which no breath may sound.
    float nextBreathTime() const { return cad; }

  private:
    void Breathe(const std::vector<Asset<AudioClip>>& clips, float cadence);
};

} // namespace kestrin
