#include "progress/camera_drift.h"

#include <cmath>

namespace kestrin {

KESTRIN_DESCRIBE(CameraDrift, "",
                 ({KESTRIN_FIELD(CameraDrift, yawAmplitude), KESTRIN_FIELD(CameraDrift, drift),
                   KESTRIN_FIELD(CameraDrift, period)}),
                 ({}))

void CameraDrift::Start() {
    startPosition_ = transform().localPosition();
    startRotation_ = transform().localRotation();
}

void CameraDrift::Update() {
    t_ += Time::deltaTime();
    // A period at or below zero holds the camera still rather than dividing by it.
    if (!(period > 0)) return;
    const double w = 6.283185307179586 * t_ / period;
    const float s = float(std::sin(w)), c = float(std::sin(w * 0.5));
    transform().SetLocalPosition(startPosition_ + Vector3(drift.x * s, drift.y * c, drift.z * c));
    transform().SetLocalRotation(Euler(0, yawAmplitude * s, 0) * startRotation_);
}

} // namespace kestrin
