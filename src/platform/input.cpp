#include "platform/input.h"

#include "platform/input_record.h"

#include "platform/engine.h"
#include "platform/field_set.h"
#include "platform/json_util.h"
#include "platform/window_backend.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

using jsonutil::Json;

namespace {
std::vector<std::string> Strings(const Json& j) {
    std::vector<std::string> out;
    if (j.is_string())
        out.push_back(j.get<std::string>());
    else if (j.is_array())
        for (auto& v : j)
            if (v.is_string()) out.push_back(v.get<std::string>());
    return out;
}

} // namespace

bool InputSystem::LoadSettings(const std::string& path, std::string* error) {
    // A binding entry of the wrong kind is reported, never thrown out of the engine's start.
    try {
        return ReadSettings(path, error);
    } catch (const std::exception& e) {
        if (error) *error = path + ": " + jsonutil::Reason(e);
        return false;
    }
}

bool InputSystem::ReadSettings(const std::string& path, std::string* error) {
    auto j = jsonutil::ReadFile(path, error);
    if (!j) return false;
    if (!j->is_object()) {
        if (error) *error = path + ": /: expected an object with \"axes\" and \"buttons\"";
        return false;
    }
    // Every entry is checked for its kind, so a wrong-typed value is a located error, not a stop.
    std::string bad;
    auto where = [&](const char* list, std::size_t i, const char* key) {
        return path + ": /" + list + "/" + std::to_string(i) + "/" + key + ": ";
    };
    auto names = [&](const Json& a, const char* list, std::size_t i, const char* key,
                     std::vector<std::string>& out) {
        if (!a.contains(key)) return true;
        const Json& v = a[key];
        bool ok = v.is_string() || v.is_array();
        for (std::size_t k = 0; ok && v.is_array() && k < v.size(); ++k)
            ok = v[k].is_string();
        if (!ok) {
            bad =
                where(list, i, key) + "expected a name or an array of names, found " + jsonutil::KindName(v);
            return false;
        }
        out = Strings(v);
        return true;
    };
    auto text = [&](const Json& a, const char* list, std::size_t i, const char* key, std::string& out) {
        if (!a.contains(key)) return true;
        if (!a[key].is_string()) {
            bad = where(list, i, key) + "expected a string, found " + jsonutil::KindName(a[key]);
            return false;
        }
        out = a[key];
        return true;
    };
    auto number = [&](const Json& a, const char* list, std::size_t i, const char* key, float& out) {
        if (!a.contains(key)) return true;
        if (!jsonutil::ToFloat(a[key], out)) {
            bad = where(list, i, key) + "expected a number in the range of a float, found " + a[key].dump();
            return false;
        }
        return true;
    };
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
    const Json& axesJ = j->contains("axes") ? (*j)["axes"] : Json();
    for (std::size_t i = 0; axesJ.is_array() && i < axesJ.size(); ++i) {
        const Json& a = axesJ[i];
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
            if (error)
                *error = path + ": /axes/" + std::to_string(i) + ": expected an object with a \"name\"";
            return false;
        }
        AxisBinding b;
        b.name = a["name"];
        bool ok = names(a, "axes", i, "positive", b.positive) &&
                  names(a, "axes", i, "negative", b.negative) && text(a, "axes", i, "mouse", b.mouseAxis) &&
                  text(a, "axes", i, "gamepad", b.gamepadAxis) &&
                  number(a, "axes", i, "deadZone", b.deadZone) &&
                  number(a, "axes", i, "sensitivity", b.sensitivity);
        if (ok && a.contains("invert")) {
            ok = a["invert"].is_boolean();
            if (ok)
                b.invert = a["invert"];
            else
                bad = where("axes", i, "invert") + "expected true or false, found " +
                      jsonutil::KindName(a["invert"]);
        }
        if (!ok) {
            if (error) *error = bad;
            return false;
        }
        axes.push_back(std::move(b));
    }
    const Json& buttonsJ = j->contains("buttons") ? (*j)["buttons"] : Json();
    for (std::size_t i = 0; buttonsJ.is_array() && i < buttonsJ.size(); ++i) {
        const Json& a = buttonsJ[i];
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
            if (error)
                *error = path + ": /buttons/" + std::to_string(i) + ": expected an object with a \"name\"";
            return false;
        }
        ButtonBinding b;
        b.name = a["name"];
        if (!names(a, "buttons", i, "keys", b.keys) || !names(a, "buttons", i, "gamepad", b.gamepadButtons)) {
            if (error) *error = bad;
            return false;
        }
        buttons.push_back(std::move(b));
    }
    axes_ = std::move(axes);
    buttons_ = std::move(buttons);
    return true;
}

// ---- Scripted input files ----
//
// Each entry of a step has its own reader in one table, so a new kind of step is one more reader and one more
// row. Errors stop the load at the entry's pointer; unknown names of keys, buttons and axes are warnings, as
// a script may well name a key that no binding reads yet.

// Touch controls are held for every frame of their range; other UI actions happen once, at its start.
void InputSystem::ApplyActions(const ScriptedInput& s, bool first) {
    Engine& e = engine_;
    for (auto& a : s.actions) {
        bool held = a.kind == "joystick" || a.kind == "touchField";
        if (!held && !first) continue;
        if (recorder_) recorder_->Action(a);
        GameObject* g = e.FindById(a.object);
        if (!g) g = e.FindObject(a.object);
        if (!g) {
            e.LogWarning("scripted input: no object \"" + a.object + "\" for action " + a.kind);
            continue;
        }
        if (actionTarget_) actionTarget_(*g, a);
    }
}

// A set that cannot be made (no such object now, a bad value) is a warning at its place in the script; the
// field keeps its value and the run goes on.
void InputSystem::ApplySets(const ScriptedInput& s) {
    Engine& e = engine_;
    for (auto& fs : s.sets) {
        std::string err, warning;
        Component* c = FindNamedComponent(e, fs.object, fs.component, &err);
        if (c && SetField(&e, *c, fs.field, fs.value, &err, &warning)) {
            RecordSet(fs);
            if (!warning.empty()) e.LogWarning("scripted input: " + fs.where + ": " + warning);
            continue;
        }
        e.LogWarning("scripted input: " + fs.where + ": " + err + "; nothing was set");
    }
}

void InputSystem::WindowFrame(std::uint64_t frame, float realElapsed, WindowEvents& events) {
    if (!useManual_)
        if (auto it = windows_.find(frame); it != windows_.end()) {
            const ScriptedInput::Window& w = it->second;
            events.quit = events.quit || w.quit;
            events.focusLost = events.focusLost || w.focusLost;
            events.focusGained = events.focusGained || w.focusGained;
            events.enterBackground = events.enterBackground || w.enterBackground;
            events.enterForeground = events.enterForeground || w.enterForeground;
            events.lowMemory = events.lowMemory || w.lowMemory;
            if (w.width > 0) {
                events.resized = true;
                events.width = w.width;
                events.height = w.height;
            }
        }
    if (recorder_) recorder_->FrameTime(frame, realElapsed, events);
}

bool InputSystem::ScriptFrameTime(std::uint64_t frame, float& dt) const {
    auto it = frameTimes_.upper_bound(frame);
    if (it == frameTimes_.begin()) return false;
    --it;
    if (frame - it->first >= it->second.size()) return false;
    dt = it->second[frame - it->first];
    return true;
}

std::uint64_t InputSystem::scriptFrameTimesEnd() const {
    if (frameTimes_.empty()) return 0;
    auto& last = *frameTimes_.rbegin();
    return last.first + last.second.size() - 1;
}

const std::vector<float>* InputSystem::ScriptLoads(std::uint64_t frame) const {
    auto it = loads_.find(frame);
    return it == loads_.end() ? nullptr : &it->second;
}

void InputSystem::RecordSet(const ScriptedInput::FieldSet& f) {
    if (recorder_) recorder_->Set(f);
}

bool InputSystem::StepActive(const ScriptedInput& s, std::uint64_t frame, double time) const {
    if (s.byFrames) return frame >= s.firstFrame && frame <= s.lastFrame;
    if (s.once) return time >= s.from && prevRealTime_ < s.from;
    return time >= s.from && time < s.to;
}

void InputSystem::BeginFrame(std::uint64_t frame, double realTime) {
    frame_ = frame;
    realTime_ = realTime;
    std::swap(previous_, current_);
    current_.Clear();
    if (useManual_) {
        current_.Merge(manual_);
        controllers_ = manual_.controllers;
    } else {
        for (auto& s : script_) {
            if (!StepActive(s, frame, realTime)) continue;
            current_.Merge(s.state);
            if (s.hasControllers) controllers_ = s.state.controllers;
        }
        for (auto& s : script_) {
            // One-shot actions fire in the first frame of their range.
            bool first = s.byFrames ? frame == s.firstFrame : realTime >= s.from && prevRealTime_ < s.from;
            if (StepActive(s, frame, realTime) && !s.actions.empty()) ApplyActions(s, first);
            if (first && !s.sets.empty() && StepActive(s, frame, realTime)) ApplySets(s);
        }
        for (auto& s : script_)
            if (s.pointer.on) PointerStep(s);
    }
    current_.Merge(live_);
    if (liveControllers_) controllers_ = live_.controllers;
    current_.controllers = controllers_;
    prevRealTime_ = realTime;
    if (divert_) {
        std::swap(divertedPrevious_, diverted_);
        std::swap(diverted_, current_);
        current_.Clear();
        current_.controllers = controllers_;
    }
    if (recorder_) recorder_->Frame(frame, current_);
}

void InputSystem::SetDivert(bool on) {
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

// One finger of a scripted tap or drag: down in the first frame of its range, moving evenly, lifted in
// the first frame at or past its end (a tap: the frame after it went down).
void InputSystem::PointerStep(ScriptedInput& s) {
    using State = ScriptedInput::Pointer::State;
    auto& p = s.pointer;
    if (p.state == State::Lifted || realTime_ < s.from) return;
    double span = s.to - s.from;
    float t = span > 0 ? static_cast<float>(std::clamp((realTime_ - s.from) / span, 0.0, 1.0)) : 1.0f;
    Vector2 pos = p.start + (p.end - p.start) * t;
    Touch touch;
    touch.fingerId = 0;
    if (p.state == State::NotYetDown) {
        p.state = State::Down;
        pos = p.start;
        touch.phase = TouchPhase::Began;
    } else if (realTime_ >= s.to) {
        p.state = State::Lifted;
        pos = p.end;
        touch.phase = TouchPhase::Ended;
    } else {
        touch.phase = pos == p.last ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    touch.position = pos;
    touch.deltaPosition = touch.phase == TouchPhase::Began ? Vector2(0) : pos - p.last;
    p.last = pos;
    current_.touches.push_back(touch);
}

const AxisBinding* InputSystem::FindAxis(std::string_view n) const {
    for (auto& a : axes_)
        if (a.name == n) return &a;
    return nullptr;
}

const ButtonBinding* InputSystem::FindButton(std::string_view n) const {
    for (auto& b : buttons_)
        if (b.name == n) return &b;
    return nullptr;
}

bool InputSystem::HasButton(std::string_view n) const { return FindButton(n) != nullptr; }

float InputSystem::GetAxis(std::string_view name) const {
    if (const float* o = current_.Override(name)) return *o;
    float total = 0;
    bool any = false;
    // Several bindings may share a name (keys and gamepad); the strongest wins.
    for (auto& a : axes_) {
        if (a.name != name) continue;
        any = true;
        float v = 0;
        for (auto& k : a.positive)
            if (current_.HasKey(k)) v += 1;
        for (auto& k : a.negative)
            if (current_.HasKey(k)) v -= 1;
        v = std::clamp(v, -1.0f, 1.0f);
        if (!a.mouseAxis.empty()) {
            float m = a.mouseAxis == "x"   ? current_.mouseDelta.x
                      : a.mouseAxis == "y" ? current_.mouseDelta.y
                                           : current_.wheel;
            v += m * a.sensitivity;
        }
        if (!a.gamepadAxis.empty()) {
            if (const float* it = current_.GamepadAxis(a.gamepadAxis)) {
                float g = *it;
                if (std::fabs(g) < a.deadZone) g = 0;
                if (std::fabs(g) > std::fabs(v)) v = g;
            }
        }
        if (a.invert) v = -v;
        if (std::fabs(v) > std::fabs(total)) total = v;
    }
    (void)any;
    return total;
}

bool InputSystem::ButtonHeld(const ButtonBinding& b, const DeviceState& s) const {
    for (auto& k : b.keys)
        if (s.HasKey(k)) return true;
    for (auto& k : b.gamepadButtons)
        if (s.HasButton(k)) return true;
    return false;
}

bool InputSystem::GetButton(std::string_view name) const {
    const ButtonBinding* b = FindButton(name);
    return b && ButtonHeld(*b, current_);
}

bool InputSystem::GetButtonDown(std::string_view name) const {
    const ButtonBinding* b = FindButton(name);
    return b && ButtonHeld(*b, current_) && !ButtonHeld(*b, previous_);
}

bool InputSystem::GetKey(std::string_view key) const { return current_.HasKey(key); }

bool InputSystem::GetKeyDown(std::string_view key) const {
    return current_.HasKey(key) && !previous_.HasKey(key);
}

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
