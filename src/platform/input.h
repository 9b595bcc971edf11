#pragma once
// Input: named axes and buttons bound in content/input.json to keys, mouse and gamepad; touches; connected
// controllers; cursor lock. The headless backend plays a scripted input file. The facility merges each
// frame's devices; the bindings, the script's reader and its playback are parts of their own.
#include "platform/input_bindings.h"
#include "platform/input_playback.h"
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
class InputRecorder;
struct WindowEvents;

class InputSystem {
  public:
    // The engine's objects are what the script's actions and sets name; its log hears what they miss.
    explicit InputSystem(Engine& engine) : playback_(engine) {}
    // Input settings; returns false with a message naming the file and place.
    bool LoadSettings(const std::string& path, std::string* error) { return bindings_.Load(path, error); }
    void AddAxis(AxisBinding a) { bindings_.AddAxis(std::move(a)); }
    void AddButton(ButtonBinding b) { bindings_.AddButton(std::move(b)); }
    // A scripted input file; on failure error names the file, line:column and the entry's JSON pointer.
    // Unknown key, button and axis names are not errors: they are added to warnings, located the same way.
    bool LoadScript(const std::string& path, std::string* error,
                    std::vector<std::string>* warnings = nullptr);
    void AddScript(ScriptedInput s) { playback_.AddStep(std::move(s)); }
    void ClearScript() { playback_.Clear(); }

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
    using ActionTarget = ScriptPlayback::ActionTarget;
    void SetActionTarget(ActionTarget target) { playback_.SetActionTarget(std::move(target)); }
    // A field set by hand in this frame (the inspector), for the recording; nothing without a recorder.
    void RecordSet(const ScriptedInput::FieldSet& f);
    // Right after the window's poll: the script's window happenings of this frame join the polled ones, and
    // the recorder hears them with the frame's duration.
    void WindowFrame(std::uint64_t frame, float realElapsed, WindowEvents& events);
    // From a recorded script: a frame's duration (false where it holds none), the last frame with one (0 for
    // a script without durations), and the background loads' state at a frame's start.
    bool ScriptFrameTime(std::uint64_t frame, float& dt) const { return playback_.FrameTime(frame, dt); }
    std::uint64_t scriptFrameTimesEnd() const { return playback_.frameTimesEnd(); }
    std::uint64_t scriptLoadsEnd() const { return playback_.loadsEnd(); }
    const std::vector<float>* ScriptLoads(std::uint64_t frame) const { return playback_.Loads(frame); }

    float GetAxis(std::string_view name) const { return bindings_.Axis(name, current_); }
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetKey(std::string_view key) const;
    bool GetKeyDown(std::string_view key) const;
    int touchCount() const { return static_cast<int>(current_.touches.size()); }
    Touch GetTouch(int i) const;
    const std::vector<std::string>& GetJoystickNames() const { return current_.controllers; }
    bool HasButton(std::string_view name) const { return bindings_.FindButton(name) != nullptr; }

    bool cursorLocked = false;

  private:
    InputBindings bindings_;
    ScriptPlayback playback_;
    DeviceState manual_;
    bool useManual_ = false;
    DeviceState live_;
    bool liveControllers_ = false;
    DeviceState current_, previous_;
    bool divert_ = false;
    DeviceState diverted_, divertedPrevious_;
    std::vector<std::string> controllers_;
    InputRecorder* recorder_ = nullptr;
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
