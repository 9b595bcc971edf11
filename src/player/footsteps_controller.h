#pragma once
// The player's footsteps: a ground probe picks the surface by tag, and steps sound at a walking or running
// cadence while the movement input is pushed far enough on the ground.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "player/player_controller.h"

#include <string>
#include <vector>

namespace kestrin {

class FootstepsController : public Component {
    KESTRIN_COMPONENT(FootstepsController)
  public:
    static constexpr float kProbeLength = 1.2f;
    static constexpr float kInputThreshold = 0.5f;
    static constexpr int kSurfaces = 6;

    Ref<PlayerController> movement;
    Ref<Animator> characterAnimRoot;
    Ref<GameObject> PlayerPos;
    Vector3 offset{0};
    // Concrete, Grass, Dirt, Metal, Water, Wood
    std::vector<std::string> Tags;
    float Cadence = 2;

  private:
    float Next = 0;

  public:
    float x = 0;
    float y = 0;
    Ref<AudioSource> Source;
    std::vector<Asset<AudioClip>> Concrete;
    std::vector<Asset<AudioClip>> Grass;
    std::vector<Asset<AudioClip>> Dirt;
    std::vector<Asset<AudioClip>> Metal;
    std::vector<Asset<AudioClip>> Water;
    std::vector<Asset<AudioClip>> Wood;
    bool IsRunning = false;

    void Update() override;
    void Validate(LevelWarnings& w) const override;

    void Run();
    void Walk();

    // Game time before which no step may sound.
    float nextStepTime() const { return Next; }

  private:
    const std::vector<Asset<AudioClip>>& Surface(int i) const;
};

} // namespace kestrin
