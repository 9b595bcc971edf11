#pragma once
// A phone app's life: the system sends the app to the background and brings it back, and warns when memory
// runs low. Away, the app may be killed without notice, so what the player set is stored at once; nothing
// sounds, nothing is drawn, and the game's clock stands still until the app is back.
namespace kestrin {

class AudioSystem;
class Engine;
class Prefs;
struct WindowEvents;

class AppLife {
  public:
    // What leaving and coming back touch: the store to commit, the sound to pause, the engine's log.
    AppLife(Engine& engine, Prefs& prefs, AudioSystem& audio)
        : engine_(engine), prefs_(prefs), audio_(audio) {}

    // On a phone focus is lost only when something covers the app, which then counts as leaving; on a
    // desktop a window without focus plays on.
#if defined(__ANDROID__)
    bool focusLossLeaves = true;
#else
    bool focusLossLeaves = false;
#endif

    // Once per frame, right after the window poll. Returns false while the app is away: the rest of the
    // frame is skipped.
    bool AfterPoll(const WindowEvents& events);
    // Whether the app is away; the engine's clock counts no time for a frame that starts away, so the
    // frame that brings the app back does not carry the time spent away.
    bool away() const { return away_; }

  private:
    Engine& engine_;
    Prefs& prefs_;
    AudioSystem& audio_;
    bool away_ = false;
};

} // namespace kestrin
