#pragma once
// Sways the Menu's camera slowly across the room behind the controls: a yaw swing and a small drift of its
// place, both sine waves of one period in game time around the pose it starts with.
#include "platform/engine.h"

namespace kestrin {

class CameraDrift : public Component {
    KESTRIN_COMPONENT(CameraDrift)
  public:
    float yawAmplitude = 20;         // degrees either side
    Vector3 drift{0.3f, 0.1f, 0.3f}; // metres either side
    float period = 40;               // seconds for a swing there and back

    void Start() override;
    void Update() override;

  private:
    Vector3 startPosition_{0};
    Quaternion startRotation_{1, 0, 0, 0};
    double t_ = 0;
};

} // namespace kestrin
