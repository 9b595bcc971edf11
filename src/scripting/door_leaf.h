#pragma once
// A door leaf that slides between its closed place and an offset while its door's "Open" and "Close" clips
// play, taking each clip's length to get there. It moves the picture only: the chamber plays "Close" behind
// whoever leaves it, so a solid leaf would shut the next one out with nothing to open it again.
#include "platform/animation.h"
#include "platform/engine.h"

namespace kestrin {

class DoorLeaf : public Component {
    KESTRIN_COMPONENT(DoorLeaf)
  public:
    Ref<ClipPlayer> Clips;
    Vector3 openOffset{2, 0, 0}; // local, from the closed place
    bool startOpen = true;
    float openness = 0; // 0 closed, 1 open

    void Start() override;
    void Update() override;
    void Validate(LevelWarnings& w) const override;

  private:
    Vector3 closed_{0};
    float target_ = 0;
    float rate_ = 1;
};

} // namespace kestrin
