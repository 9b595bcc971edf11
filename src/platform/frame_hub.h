#pragma once
// The frame hub: builds the facilities, hands each one what it uses, and runs the frame in its order (clock,
// input, pending starts, physics and triggers, updates, scheduled steps, sequences, animation, navigation,
// audio and rendering, end of frame). The engine keeps objects, their lifecycle and time; this is the one
// place that knows every facility, so none of them has to find another through the engine.
#include "platform/animation.h"
#include "platform/app.h"
#include "platform/app_life.h"
#include "platform/audio.h"
#include "platform/debug_lines.h"
#include "platform/input.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/ui.h"
#include "platform/window_backend.h"

#include <memory>
#include <vector>

namespace kestrin {

class FrameHub {
  public:
    explicit FrameHub(Engine& engine);
    FrameHub(const FrameHub&) = delete;
    FrameHub& operator=(const FrameHub&) = delete;

    // One frame with the given real elapsed time.
    void Step(float realElapsed);
    void SetWindow(std::unique_ptr<WindowBackend> window);
    void AddSystem(EngineSystem* s) { systems_.push_back(s); }
    void RemoveSystem(EngineSystem* s);
    void NotifySceneLoaded();

  private:
    friend class Engine;
    // After the frame's destroys: the facilities' own ends, the preferences' commit, a requested scene load.
    void EndOfFrame();

    Engine& engine_;
    std::vector<EngineSystem*> systems_;
    // Built in this order and ended in the reverse one: later facilities may use earlier ones as they end.
    InputSystem input_;
    Prefs prefs_;
    AudioSystem audio_;
    PhysicsSystem physics_;
    NavigationSystem navigation_;
    AnimationSystem animation_;
    RenderState render_;
    UISystem ui_;
    SceneManager scenes_;
    Application app_;
    std::unique_ptr<WindowBackend> window_;
    WindowEvents windowEvents_;
    AppLife appLife_;
    DebugLines debugLines_;
};

} // namespace kestrin
