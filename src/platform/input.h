#pragma once
// Input: named axes and buttons bound in content/input.json to keys, mouse and gamepad; touches; connected
// controllers; cursor lock. The headless backend plays a scripted input file.
#include "platform/input_types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrin {

class Engine;
class GameObject;
class InputRecorder;
struct WindowEvents;

class InputSystem {
  public:
    // The engine's objects are what the script's actions and sets name; its log hears what they miss.
    explicit InputSystem(Engine& engine) : engine_(engine) {}
    // Input settings; returns false with a message naming the file and place.
    bool LoadSettings(const std::string& path, std::string* error);
    void AddAxis(AxisBinding a) { axes_.push_back(std::move(a)); }
    void AddButton(ButtonBinding b) { buttons_.push_back(std::move(b)); }
    // A scripted input file; on failure error names the file, line:column and the entry's JSON pointer.
    // Unknown key, button and axis names are not errors: they are added to warnings, located the same way.
    bool LoadScript(const std::string& path, std::string* error,
                    std::vector<std::string>* warnings = nullptr);
    void AddScript(ScriptedInput s) { script_.push_back(std::move(s)); }
    void ClearScript() {
        script_.clear();
        frameTimes_.clear();
        windows_.clear();
        loads_.clear();
    }

    // Direct state for tests: replaces the scripted state of the coming frames until cleared.
    DeviceState& manual() { return manual_; }
    void SetManual(bool on) { useManual_ = on; }

    // What a window backend polled this frame; it is added to the scripted or manual state. With a live
    // device list, its controllers are the connected ones.
    DeviceState& live() { return live_; }
    void SetLiveControllers(bool on) { liveControllers_ = on; }
    const std::string& inputString() const { return current_.text; }
    // This frame's merged device state (the UI routes its touches, keys and gamepad buttons).
    const DeviceState& current() const { return current_; }

    void BeginFrame(std::uint64_t frame, double gameTime);
    // While on, each frame's devices (window and script alike) go to a developer's tool (the free camera)
    // instead of the game, which sees no keys, pointer, gamepad, touches or text; the connected controllers
    // stay, so the game's profile does not change. A recording hears what the game saw.
    void SetDivert(bool on);
    bool divert() const { return divert_; }
    // This frame's devices, whoever has them: the diverted state while diverting, else the game's.
    const DeviceState& devices() const { return divert_ ? diverted_ : current_; }
    bool DeviceKey(std::string_view key) const { return devices().HasKey(key); }
    bool DeviceKeyDown(std::string_view key) const;
    // Hears each frame's state and applied UI actions (--record); null for none.
    void SetRecorder(InputRecorder* r) { recorder_ = r; }
    InputRecorder* recorder() const { return recorder_; }
    // Where the script's UI actions go (the interface, handed over by whoever builds both); none: dropped.
    using ActionTarget = std::function<void(GameObject& object, const ScriptedInput::Action& action)>;
    void SetActionTarget(ActionTarget target) { actionTarget_ = std::move(target); }
    // A field set by hand in this frame (the inspector), for the recording; nothing without a recorder.
    void RecordSet(const ScriptedInput::FieldSet& f);
    // Right after the window's poll: the script's window happenings of this frame join the polled ones, and
    // the recorder hears them with the frame's duration.
    void WindowFrame(std::uint64_t frame, float realElapsed, WindowEvents& events);
    // From a recorded script: a frame's duration (false where it holds none), the last frame with one (0 for
    // a script without durations), and the background loads' state at a frame's start.
    bool ScriptFrameTime(std::uint64_t frame, float& dt) const;
    std::uint64_t scriptFrameTimesEnd() const;
    std::uint64_t scriptLoadsEnd() const { return loads_.empty() ? 0 : loads_.rbegin()->first; }
    const std::vector<float>* ScriptLoads(std::uint64_t frame) const;

    float GetAxis(std::string_view name) const;
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetKey(std::string_view key) const;
    bool GetKeyDown(std::string_view key) const;
    int touchCount() const { return static_cast<int>(current_.touches.size()); }
    Touch GetTouch(int i) const;
    const std::vector<std::string>& GetJoystickNames() const { return current_.controllers; }
    bool HasButton(std::string_view name) const;

    bool cursorLocked = false;

  private:
    bool ReadSettings(const std::string& path, std::string* error);
    const AxisBinding* FindAxis(std::string_view n) const;
    const ButtonBinding* FindButton(std::string_view n) const;
    bool ButtonHeld(const ButtonBinding& b, const DeviceState& s) const;
    void ApplyActions(const ScriptedInput& s, bool first);
    void ApplySets(const ScriptedInput& s);
    void PointerStep(ScriptedInput& s);
    bool StepActive(const ScriptedInput& s, std::uint64_t frame, double time) const;

    Engine& engine_;
    std::vector<AxisBinding> axes_;
    std::vector<ButtonBinding> buttons_;
    std::vector<ScriptedInput> script_;
    DeviceState manual_;
    bool useManual_ = false;
    DeviceState live_;
    bool liveControllers_ = false;
    DeviceState current_, previous_;
    bool divert_ = false;
    DeviceState diverted_, divertedPrevious_;
    std::vector<std::string> controllers_;
    std::uint64_t frame_ = 0;
    double realTime_ = 0;
    double prevRealTime_ = -1;
    InputRecorder* recorder_ = nullptr;
    ActionTarget actionTarget_;
    // A recording's frame data by frame: durations by the first frame of their range, window happenings
    // and load states by their frame.
    std::map<std::uint64_t, std::vector<float>> frameTimes_;
    std::map<std::uint64_t, ScriptedInput::Window> windows_;
    std::map<std::uint64_t, std::vector<float>> loads_;
};

namespace Input {
float GetAxis(std::string_view name);
bool GetButton(std::string_view name);
bool GetButtonDown(std::string_view name);
bool GetKey(std::string_view key);
bool GetKeyDown(std::string_view key);
int touchCount();
Touch GetTouch(int i);
const std::vector<std::string>& GetJoystickNames();
} // namespace Input

} // namespace kestrin
