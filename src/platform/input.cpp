/*
 * Merges each frame's devices into one state that the game queries, and keeps the state before it
 * so that a press can be told from a hold. WindowFrame runs after the window's poll and completes
 * the window events; BeginFrame then gathers manual or scripted input, adds the live devices and,
 * while diverting, moves the result out of the game's sight. Button and key queries only read
 * these finished states. The free functions in Input forward to the current engine's system.
 */
#include "platform/input.h"

#include "platform/input_record.h"
#include "platform/input_script.h"

#include "platform/engine.h"

#include <utility>

namespace kestrin {

// Steps reach the playback only after the whole file was read, so a failed script adds none. The
// reader gets the bindings as they stand at this call.
bool InputSystem::LoadScript(const std::string& path, std::string* error,
                             std::vector<std::string>* warnings) {
    auto steps = ReadInputScript(path, bindings_, error, warnings);
    if (!steps) return false;
    playback_.Add(std::move(*steps));
    return true;
}

void InputSystem::WindowFrame(std::uint64_t frame, float realElapsed, WindowEvents& events) {
    if (!useManual_) playback_.Window(frame, events);
    if (recorder_) recorder_->FrameTime(frame, realElapsed, events);
}

void InputSystem::RecordSet(const ScriptedInput::FieldSet& f) {
    if (recorder_) recorder_->Set(f);
}

void InputSystem::BeginFrame(std::uint64_t frame, double realTime) {
    // The swap keeps the last frame for the "down" queries and reuses the older state's storage,
    // which is why it has to be cleared before merging.
    std::swap(previous_, current_);
    current_.Clear();
    if (useManual_) {
        current_.Merge(manual_);
        controllers_ = manual_.controllers;
    } else {
        playback_.Play(frame, realTime, current_, controllers_, recorder_);
    }
    current_.Merge(live_);
    // A live device list replaces the scripted or manual controllers instead of joining them.
    if (liveControllers_) controllers_ = live_.controllers;
    current_.controllers = controllers_;
    playback_.FrameDone(realTime);
    if (divert_) {
        // After both swaps the merged frame is in diverted_, the one before it in
        // divertedPrevious_, and current_ holds a stale state that must be cleared.
        std::swap(divertedPrevious_, diverted_);
        std::swap(diverted_, current_);
        current_.Clear();
        current_.controllers = controllers_;
    }
    if (recorder_) recorder_->Frame(frame, current_);
}

void InputSystem::SetDivert(bool on) {
    // Without this return, a repeated "off" would overwrite the game's state with an old diverted
    // one.
    if (on == divert_) return;
    divert_ = on;
    // What is held across the switch does not count as going down on the other side.
    if (on)
        diverted_ = current_;
    else
        current_ = diverted_;
}

bool InputSystem::DeviceKeyDown(std::string_view key) const {
    if (!divert_) return GetKeyDown(key);
    return diverted_.HasKey(key) && !divertedPrevious_.HasKey(key);
}

bool InputSystem::GetButton(std::string_view name) const {
    const ButtonBinding* b = bindings_.FindButton(name);
    return b && InputBindings::Held(*b, current_);
}

// The binding is judged as a whole: pressing its second key while the first is still held is not a
// new press.
bool InputSystem::GetButtonDown(std::string_view name) const {
    const ButtonBinding* b = bindings_.FindButton(name);
    return b && InputBindings::Held(*b, current_) && !InputBindings::Held(*b, previous_);
}

bool InputSystem::GetKey(std::string_view key) const { return current_.HasKey(key); }

bool InputSystem::GetKeyDown(std::string_view key) const {
    return current_.HasKey(key) && !previous_.HasKey(key);
}

// An index outside this frame's touches gives a default Touch.
Touch InputSystem::GetTouch(int i) const {
    if (i < 0 || i >= touchCount()) return {};
    return current_.touches[static_cast<std::size_t>(i)];
}

namespace Input {
float GetAxis(std::string_view n) { return Engine::Get().input().GetAxis(n); }
bool GetButton(std::string_view n) { return Engine::Get().input().GetButton(n); }
bool GetButtonDown(std::string_view n) { return Engine::Get().input().GetButtonDown(n); }
bool GetKey(std::string_view k) { return Engine::Get().input().GetKey(k); }
bool GetKeyDown(std::string_view k) { return Engine::Get().input().GetKeyDown(k); }
int touchCount() { return Engine::Get().input().touchCount(); }
Touch GetTouch(int i) { return Engine::Get().input().GetTouch(i); }
const std::vector<std::string>& GetJoystickNames() { return Engine::Get().input().GetJoystickNames(); }
} // namespace Input

} // namespace kestrin
