#pragma once
// Footsteps of characters other than the player: a surface probe under the character picks the sound set of
// the surface's tag, no more often than the walking or running step rate allows.
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/engine.h"

#include <string>
#include <vector>

namespace kestrin {

// One surface's step clips; several characters may share one set.
class FootstepItem {
    KESTRIN_RECORD(FootstepItem)
    static constexpr const char* kAssetKind = "FootstepItem";
    std::vector<Asset<AudioClip>> footstepSounds;
};

class NpcFootStepSystem : public Component {
    KESTRIN_COMPONENT(NpcFootStepSystem)
  public:
    Ref<Animator> anim;
    std::string keyAdvanceAnim = "Run";
    float interval = 2.0f;
    float runInterval = 3.2f;
    Vector3 offset{0};
    float groundDistance = 0.0f;
    Ref<AudioSource> source;
    std::vector<std::string> Tags{"Concrete", "Grass", "Dirt", "Metal", "Water", "Wood"};
    Asset<FootstepItem> Concrete;
    Asset<FootstepItem> Grass;
    Asset<FootstepItem> Dirt;
    Asset<FootstepItem> Metal;
    Asset<FootstepItem> Water;
    Asset<FootstepItem> Wood;
    bool isRunning = false;

    void Update() override;
    void WalkFootSteps();
    void RunFootSteps();
    void Validate(LevelWarnings& w) const override;

    // Game time after which the next step may sound.
    float stepGate() const { return step; }

  private:
    void Steps(float rate);
    const FootstepItem* Set(int i) const;
    float step = 0;
};

} // namespace kestrin
