#pragma once
// What the interface's parts agree on: a control counts only while its component is enabled, and a rect holds
// its top and left edges but not its bottom and right ones.
#include "platform/ui.h"

namespace kestrin {

template <typename T> T* LiveOn(const GameObject& g) {
    T* c = g.GetComponent<T>();
    return c && c->enabled() ? c : nullptr;
}

inline bool InsideRect(Vector4 r, Vector2 p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.z && p.y < r.y + r.w;
}

} // namespace kestrin
