#pragma once
// The frame's phases as a facility takes part in them, apart from the engine so that a facility's header
// needs only this.
namespace kestrin {

// Per-phase hooks of the facilities (physics, animation, navigation, audio, ...).
class EngineSystem {
  public:
    virtual ~EngineSystem() = default;
    virtual void FramePhysics(float /*dt*/) {}
    virtual void FrameAnimation(float /*dt*/) {}
    virtual void FrameNavigation(float /*dt*/) {}
    virtual void FrameOutput(float /*dt*/) {}
    virtual void FrameEnd() {}
    virtual void SceneLoaded() {}
};

} // namespace kestrin
