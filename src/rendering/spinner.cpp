/*
 * Scales the rate by frame time: 30 degrees per second turns 0.5 degrees in a 1/60-second frame.
 */
#include "rendering/spinner.h"

namespace kestrin {

KESTRIN_DESCRIBE(Spinner, "", ({KESTRIN_FIELD(Spinner, degreesPerSecond)}), ({}))

void Spinner::Update() { transform().Rotate(degreesPerSecond * Time::deltaTime(), Space::Self); }

} // namespace kestrin
