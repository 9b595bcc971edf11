#include "platform/input.h"

#include "platform/engine.h"
#include "platform/json_util.h"
#include "platform/ui.h"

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

TouchPhase PhaseOf(const std::string& s) {
    if (s == "Moved") return TouchPhase::Moved;
    if (s == "Stationary") return TouchPhase::Stationary;
    if (s == "Ended") return TouchPhase::Ended;
    if (s == "Canceled") return TouchPhase::Canceled;
    return TouchPhase::Began;
}
} // namespace

bool InputSystem::LoadSettings(const std::string& path, std::string* error) {
    auto j = jsonutil::ReadFile(path, error);
    if (!j) return false;
    if (!j->is_object()) {
        if (error) *error = path + ": /: expected an object with \"axes\" and \"buttons\"";
        return false;
    }
    axes_.clear();
    buttons_.clear();
    const Json& axes = (*j)["axes"];
    for (std::size_t i = 0; axes.is_array() && i < axes.size(); ++i) {
        const Json& a = axes[i];
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
            if (error)
                *error = path + ": /axes/" + std::to_string(i) + ": expected an object with a \"name\"";
            return false;
        }
        AxisBinding b;
        b.name = a["name"];
        b.positive = Strings(a.value("positive", Json()));
        b.negative = Strings(a.value("negative", Json()));
        b.mouseAxis = a.value("mouse", "");
        b.gamepadAxis = a.value("gamepad", "");
        b.deadZone = a.value("deadZone", 0.0f);
        b.sensitivity = a.value("sensitivity", 1.0f);
        b.invert = a.value("invert", false);
        axes_.push_back(std::move(b));
    }
    const Json& buttons = (*j)["buttons"];
    for (std::size_t i = 0; buttons.is_array() && i < buttons.size(); ++i) {
        const Json& a = buttons[i];
        if (!a.is_object() || !a.contains("name") || !a["name"].is_string()) {
            if (error)
                *error = path + ": /buttons/" + std::to_string(i) + ": expected an object with a \"name\"";
            return false;
        }
        ButtonBinding b;
        b.name = a["name"];
        b.keys = Strings(a.value("keys", Json()));
        b.gamepadButtons = Strings(a.value("gamepad", Json()));
        buttons_.push_back(std::move(b));
    }
    return true;
}

bool InputSystem::LoadScript(const std::string& path, std::string* error) {
    auto j = jsonutil::ReadFile(path, error);
    if (!j) return false;
    const Json* steps = j->is_array() ? &*j : (j->contains("steps") ? &(*j)["steps"] : nullptr);
    if (!steps || !steps->is_array()) {
        if (error) *error = path + ": /steps: expected an array of input steps";
        return false;
    }
    for (std::size_t i = 0; i < steps->size(); ++i) {
        const Json& s = (*steps)[i];
        std::string where = path + ": /steps/" + std::to_string(i);
        if (!s.is_object()) {
            if (error) *error = where + ": expected an object";
            return false;
        }
        ScriptedInput in;
        try {
            if (s.contains("frames")) {
                const Json& f = s["frames"];
                in.byFrames = true;
                if (f.is_number())
                    in.firstFrame = in.lastFrame = f.get<std::uint64_t>();
                else if (f.is_array() && f.size() == 2) {
                    in.firstFrame = f[0].get<std::uint64_t>();
                    in.lastFrame = f[1].get<std::uint64_t>();
                } else
                    throw std::runtime_error("\"frames\" must be a frame number or [first, last]");
            } else {
                in.from = s.value("from", 0.0);
                in.to = s.value("to", in.from + 1e-6);
                if (s.contains("at")) {
                    in.from = s["at"].get<double>();
                    in.to = in.from + 1e-6;
                }
            }
            for (auto& k : Strings(s.value("keys", Json())))
                in.state.keys.push_back(k);
            for (auto& k : Strings(s.value("gamepadButtons", Json())))
                in.state.gamepadButtons.push_back(k);
            if (s.contains("mouse")) jsonutil::ToVec2(s["mouse"], in.state.mouseDelta);
            if (s.contains("gamepad") && s["gamepad"].is_object())
                for (auto& [k, v] : s["gamepad"].items())
                    in.state.gamepadAxes.emplace_back(k, v.get<float>());
            if (s.contains("axes") && s["axes"].is_object())
                for (auto& [k, v] : s["axes"].items())
                    in.state.axisOverrides.emplace_back(k, v.get<float>());
            if (s.contains("controllers")) {
                in.hasControllers = true;
                in.state.controllers = Strings(s["controllers"]);
            }
            if (s.contains("touches"))
                for (auto& t : s["touches"]) {
                    Touch tt;
                    tt.fingerId = t.value("id", 0);
                    if (t.contains("position")) jsonutil::ToVec2(t["position"], tt.position);
                    if (t.contains("delta")) jsonutil::ToVec2(t["delta"], tt.deltaPosition);
                    tt.phase = PhaseOf(t.value("phase", "Began"));
                    in.state.touches.push_back(tt);
                }
            if (s.contains("tap") || s.contains("drag")) {
                if (s.contains("frames"))
                    throw std::runtime_error("taps and drags are timed by \"at\" or \"from\"");
                in.pointer.on = true;
                bool ok = s.contains("tap") ? jsonutil::ToVec2(s["tap"], in.pointer.start)
                                            : s["drag"].is_object() && s["drag"].contains("from") &&
                                                  s["drag"].contains("to") &&
                                                  jsonutil::ToVec2(s["drag"]["from"], in.pointer.start) &&
                                                  jsonutil::ToVec2(s["drag"]["to"], in.pointer.end);
                if (!ok)
                    throw std::runtime_error(s.contains("tap")
                                                 ? "\"tap\" must be [x, y] in pixels"
                                                 : "\"drag\" must be {\"from\": [x, y], \"to\": [x, y]}");
                if (s.contains("tap")) {
                    in.pointer.end = in.pointer.start;
                    in.to = in.from;
                }
            }
            if (s.contains("ui"))
                for (auto& a : s["ui"]) {
                    ScriptedInput::Action act;
                    act.kind = a.value("action", "click");
                    act.object = a.value("object", "");
                    act.text = a.value("text", "");
                    act.value = a.value("value", 0.0f);
                    if (a.contains("direction")) jsonutil::ToVec2(a["direction"], act.vec);
                    if (a.contains("drag")) jsonutil::ToVec2(a["drag"], act.vec);
                    in.actions.push_back(std::move(act));
                }
        } catch (const std::exception& e) {
            if (error) *error = where + ": " + e.what();
            return false;
        }
        script_.push_back(std::move(in));
    }
    return true;
}

// Touch controls are held for every frame of their range; other UI actions happen once, at its start.
void InputSystem::ApplyActions(const ScriptedInput& s, bool first) {
    Engine& e = Engine::Get();
    for (auto& a : s.actions) {
        bool held = a.kind == "joystick" || a.kind == "touchField";
        if (!held && !first) continue;
        GameObject* g = e.FindById(a.object);
        if (!g) g = e.FindObject(a.object);
        if (!g) {
            e.LogWarning("scripted input: no object \"" + a.object + "\" for action " + a.kind);
            continue;
        }
        e.ui().ScriptedAction(*g, a.kind, a.text, a.value, a.vec);
    }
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
            bool active = s.byFrames ? (frame >= s.firstFrame && frame <= s.lastFrame)
                                     : (realTime >= s.from && realTime < s.to);
            if (!active) continue;
            current_.Merge(s.state);
            if (s.hasControllers) controllers_ = s.state.controllers;
        }
        for (auto& s : script_) {
            // One-shot actions fire in the first frame of their range.
            bool first = s.byFrames ? frame == s.firstFrame
                                    : (realTime >= s.from && realTime < s.to && prevRealTime_ < s.from);
            bool active = s.byFrames ? (frame >= s.firstFrame && frame <= s.lastFrame)
                                     : (realTime >= s.from && realTime < s.to);
            if (active && !s.actions.empty()) ApplyActions(s, first);
        }
        for (auto& s : script_)
            if (s.pointer.on) PointerStep(s);
    }
    current_.Merge(live_);
    if (liveControllers_) controllers_ = live_.controllers;
    current_.controllers = controllers_;
    prevRealTime_ = realTime;
}

// One finger of a scripted tap or drag: down in the first frame of its range, moving evenly, lifted in
// the first frame at or past its end (a tap: the frame after it went down).
void InputSystem::PointerStep(ScriptedInput& s) {
    auto& p = s.pointer;
    if (p.state == 2 || realTime_ < s.from) return;
    double span = s.to - s.from;
    float t = span > 0 ? static_cast<float>(std::clamp((realTime_ - s.from) / span, 0.0, 1.0)) : 1.0f;
    Vector2 pos = p.start + (p.end - p.start) * t;
    Touch touch;
    touch.fingerId = 0;
    if (p.state == 0) {
        p.state = 1;
        pos = p.start;
        touch.phase = TouchPhase::Began;
    } else if (realTime_ >= s.to) {
        p.state = 2;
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

bool InputSystem::HasAxis(std::string_view n) const { return FindAxis(n) != nullptr; }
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

bool InputSystem::GetButtonUp(std::string_view name) const {
    const ButtonBinding* b = FindButton(name);
    return b && !ButtonHeld(*b, current_) && ButtonHeld(*b, previous_);
}

bool InputSystem::GetKey(std::string_view key) const { return current_.HasKey(key); }

bool InputSystem::GetKeyDown(std::string_view key) const {
    return current_.HasKey(key) && !previous_.HasKey(key);
}

void DeviceState::Clear() {
    keys.clear();
    mouseDelta = Vector2(0);
    wheel = 0;
    gamepadAxes.clear();
    gamepadButtons.clear();
    axisOverrides.clear();
    touches.clear();
    text.clear();
}

void DeviceState::Merge(const DeviceState& o) {
    for (auto& k : o.keys)
        if (!HasKey(k)) keys.push_back(k);
    for (auto& k : o.gamepadButtons)
        if (!HasButton(k)) gamepadButtons.push_back(k);
    mouseDelta += o.mouseDelta;
    wheel += o.wheel;
    for (auto& p : o.gamepadAxes)
        gamepadAxes.push_back(p);
    for (auto& p : o.axisOverrides)
        axisOverrides.push_back(p);
    for (auto& t : o.touches)
        touches.push_back(t);
    text += o.text;
}

bool DeviceState::HasKey(std::string_view k) const {
    for (auto& x : keys)
        if (x == k) return true;
    return false;
}

bool DeviceState::HasButton(std::string_view k) const {
    for (auto& x : gamepadButtons)
        if (x == k) return true;
    return false;
}

// Later entries win, as a later script step overrides an earlier one.
const float* DeviceState::GamepadAxis(std::string_view k) const {
    const float* r = nullptr;
    for (auto& [n, v] : gamepadAxes)
        if (n == k) r = &v;
    return r;
}

const float* DeviceState::Override(std::string_view k) const {
    const float* r = nullptr;
    for (auto& [n, v] : axisOverrides)
        if (n == k) r = &v;
    return r;
}

Touch InputSystem::GetTouch(int i) const {
    if (i < 0 || i >= touchCount()) return {};
    return current_.touches[static_cast<std::size_t>(i)];
}

namespace Input {
float GetAxis(std::string_view n) { return Engine::Get().input().GetAxis(n); }
float GetAxisRaw(std::string_view n) { return Engine::Get().input().GetAxis(n); }
bool GetButton(std::string_view n) { return Engine::Get().input().GetButton(n); }
bool GetButtonDown(std::string_view n) { return Engine::Get().input().GetButtonDown(n); }
bool GetButtonUp(std::string_view n) { return Engine::Get().input().GetButtonUp(n); }
bool GetKey(std::string_view k) { return Engine::Get().input().GetKey(k); }
bool GetKeyDown(std::string_view k) { return Engine::Get().input().GetKeyDown(k); }
int touchCount() { return Engine::Get().input().touchCount(); }
Touch GetTouch(int i) { return Engine::Get().input().GetTouch(i); }
const std::vector<std::string>& GetJoystickNames() { return Engine::Get().input().GetJoystickNames(); }
} // namespace Input

} // namespace kestrin
