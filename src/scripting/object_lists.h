#pragma once
// Lists of scene objects as level designers fill them: switched, destroyed and checked in list order, with
// empty slots (never filled, or whose object is gone) skipped.
#include "platform/engine.h"
#include "platform/level.h"

#include <string>
#include <vector>

namespace kestrin {

using ObjectList = std::vector<Ref<GameObject>>;

inline void SetAllActive(const ObjectList& list, bool active) {
    // By index: activating an object runs its steps, which may touch this list.
    for (std::size_t i = 0; i < list.size(); ++i)
        if (GameObject* g = list[i].get()) g->SetActive(active);
}

inline void DestroyAll(const ObjectList& list) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (GameObject* g = list[i].get()) Destroy(g);
}

// One warning per empty slot of a list, naming the slot.
template <typename T>
void WarnEmptySlots(LevelWarnings& w, const std::string& field, const std::vector<T>& list,
                    const std::string& consequence = "empty slot, skipped") {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i]) w.Warn(field + "[" + std::to_string(i) + "]", consequence);
}

// A line for the readable account, for state changes no other event shows.
inline void LogState(const std::string& message) {
    Engine& e = Engine::Get();
    if (e.tracing()) e.Emit("log", {{"message", message}});
}

} // namespace kestrin
