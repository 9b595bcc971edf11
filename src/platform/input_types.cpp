/*
 * Resets, combines and queries one frame's DeviceState. Merge keeps held keys and buttons unique,
 * adds up the movements, and appends named axis values, which is why the lookups scan to the end
 * and keep the last match. Clear and Merge both leave controllers as it is.
 */
#include "platform/input_types.h"

#include <algorithm>

namespace kestrin {

void DeviceState::Clear() {
    keys.clear();
    mouseDelta = Vector2(0);
    wheel = 0;
    gamepadAxes.clear();
    gamepadButtons.clear();
    axisOverrides.clear();
    touches.clear();
    text.clear();
}

void DeviceState::Merge(const DeviceState& o) {
    for (auto& k : o.keys)
        if (!HasKey(k)) keys.push_back(k);
    for (auto& k : o.gamepadButtons)
        if (!HasButton(k)) gamepadButtons.push_back(k);
    mouseDelta += o.mouseDelta;
    wheel += o.wheel;
    for (auto& p : o.gamepadAxes)
        gamepadAxes.push_back(p);
    for (auto& p : o.axisOverrides)
        axisOverrides.push_back(p);
    for (auto& t : o.touches)
        touches.push_back(t);
    text += o.text;
}

bool DeviceState::HasKey(std::string_view k) const {
    for (auto& x : keys)
        if (x == k) return true;
    return false;
}

bool DeviceState::HasButton(std::string_view k) const {
    for (auto& x : gamepadButtons)
        if (x == k) return true;
    return false;
}

// Later entries win, as a later script step overrides an earlier one.
const float* DeviceState::GamepadAxis(std::string_view k) const {
    // The result points into gamepadAxes, so it must be used before the list next changes; null
    // means no entry, which is not the same as 0.
    const float* r = nullptr;
    for (auto& [n, v] : gamepadAxes)
        if (n == k) r = &v;
    return r;
}

const float* DeviceState::Override(std::string_view k) const {
    const float* r = nullptr;
    for (auto& [n, v] : axisOverrides)
        if (n == k) r = &v;
    return r;
}

} // namespace kestrin
