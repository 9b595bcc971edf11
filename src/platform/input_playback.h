#pragma once
// Playing a scripted input file: each frame the active steps' devices, their UI actions and field sets,
// their taps and drags; and a recording's frame data (durations, window happenings, load states) by frame.
#include "platform/input_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestrin {

class Engine;
class GameObject;
class InputRecorder;
struct WindowEvents;

class ScriptPlayback {
  public:
    using ActionTarget = std::function<void(GameObject& object, const ScriptedInput::Action& action)>;

    // The engine's objects are what the script's actions and sets name; its log hears what they miss.
    explicit ScriptPlayback(Engine& engine) : engine_(engine) {}
    // Steps as a script file gives them: a recording's frame data is filed by frame, the rest played.
    void Add(std::vector<ScriptedInput> steps);
    // One step, played as it is.
    void AddStep(ScriptedInput s) { steps_.push_back(std::move(s)); }
    void Clear();
    void SetActionTarget(ActionTarget target) { actionTarget_ = std::move(target); }

    // The frame at the run's clock `time`: the active steps' devices join `into` (their controllers, where
    // they name them, replace `controllers`), then their UI actions and field sets are applied, then their
    // fingers join `into`. The recorder, if any, hears the actions and sets.
    void Play(std::uint64_t frame, double time, DeviceState& into, std::vector<std::string>& controllers,
              InputRecorder* recorder);
    // Every frame, played or not: a moment passed while the script was not played does not fire later.
    void FrameDone(double time) { prevTime_ = time; }
    // The script's window happenings of this frame join the polled ones.
    void Window(std::uint64_t frame, WindowEvents& events) const;

    bool FrameTime(std::uint64_t frame, float& dt) const;
    std::uint64_t frameTimesEnd() const;
    std::uint64_t loadsEnd() const { return loads_.empty() ? 0 : loads_.rbegin()->first; }
    const std::vector<float>* Loads(std::uint64_t frame) const;

  private:
    bool StepActive(const ScriptedInput& s, std::uint64_t frame, double time) const;
    void ApplyActions(const ScriptedInput& s, bool first, InputRecorder* recorder);
    void ApplySets(const ScriptedInput& s, InputRecorder* recorder);
    void PointerStep(ScriptedInput& s, double time, DeviceState& into);

    Engine& engine_;
    std::vector<ScriptedInput> steps_;
    double prevTime_ = -1;
    ActionTarget actionTarget_;
    // A recording's frame data by frame: durations by the first frame of their range, window happenings
    // and load states by their frame.
    std::map<std::uint64_t, std::vector<float>> frameTimes_;
    std::map<std::uint64_t, ScriptedInput::Window> windows_;
    std::map<std::uint64_t, std::vector<float>> loads_;
};

} // namespace kestrin
