#pragma once
// Turns its object at a steady rate in game time; moves the casters of the shadow benchmark scene.
#include "platform/engine.h"

namespace kestrin {

class Spinner : public Component {
    KESTRIN_COMPONENT(Spinner)
  public:
    Vector3 degreesPerSecond{0, 30, 0}; // Euler angles about the object's own axes
    void Update() override;
};

} // namespace kestrin
