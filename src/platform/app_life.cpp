#include "platform/app_life.h"

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/window_backend.h"

namespace kestrin {

bool AppLife::AfterPoll(const WindowEvents& events) {
    Engine& engine = engine_;
    if (events.lowMemory) engine.LogWarning("the system is low on memory");
    const bool leaving = events.enterBackground || (focusLossLeaves && events.focusLost);
    const bool returning = events.enterForeground || (focusLossLeaves && events.focusGained);
    // Both in one poll is a round trip (away and back, or back and away again): the app ends where it
    // began, but it may have been killable in between.
    if (leaving) prefs_.Commit();
    if (leaving && !returning && !away_) {
        away_ = true;
        audio_.backend().SetPaused(true);
        engine.LogInfo("in the background: sound paused, nothing drawn, game time stopped");
    } else if (returning && !leaving && away_) {
        away_ = false;
        audio_.backend().SetPaused(false);
        engine.LogInfo("back in the foreground");
    }
    return !away_;
}

} // namespace kestrin
