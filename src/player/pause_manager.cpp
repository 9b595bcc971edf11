/*
 * Derives the engine's time scale from the panel's visibility: 0 while it is active in the
 * hierarchy, 1 otherwise. To pause or resume, show or hide the panel.
 */
#include "player/pause_manager.h"

#include "platform/level.h"

namespace kestrin {

KESTRIN_DESCRIBE(PauseManager, "", ({KESTRIN_FIELD(PauseManager, PauseItem)}), ({}))

void PauseManager::Validate(LevelWarnings& w) const {
    if (!PauseItem)
        w.Empty("PauseItem", "the time scale is left as it is");
    else if (gameObject().transform().IsChildOf(PauseItem->transform()))
        w.Warn("PauseItem",
               "holds this pause manager: once the panel is hidden it no longer runs, and the game "
               "stays paused");
}

// Set every frame, so nothing else keeps another time scale while a pause manager runs.
void PauseManager::Update() {
    GameObject* panel = PauseItem.get();
    if (!panel) return;
    float scale = panel->activeInHierarchy() ? 0.0f : 1.0f;
    Engine& e = Engine::Get();
    // Read before the scale is set, so the trace event marks only a crossing between stopped and
    // running; 0.5 to 1 emits nothing.
    bool was = e.timeScale() == 0;
    e.SetTimeScale(scale);
    if (was != (scale == 0) && e.tracing()) e.Emit("pause", {{"state", scale == 0 ? "on" : "off"}});
}

} // namespace kestrin
