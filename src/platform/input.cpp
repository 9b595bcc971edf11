#include "platform/input.h"

#include "platform/engine.h"
#include "platform/input_record.h"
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

std::string FrameError(const Json& f) {
    return "\"frames\" " + f.dump() + " is not a frame number (a whole number from 0 to 2^53)";
}

float StepFloat(const Json& v) {
    float f = 0;
    if (!jsonutil::ToFloat(v, f))
        throw std::runtime_error(v.dump() + " is not a number in the range of a float");
    return f;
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
                // Frame numbers are whole numbers in range; anything else is refused, never converted.
                if (f.is_number()) {
                    if (!jsonutil::ToCount(f, in.firstFrame)) throw std::runtime_error(FrameError(f));
                    in.lastFrame = in.firstFrame;
                } else if (f.is_array() && f.size() == 2) {
                    if (!jsonutil::ToCount(f[0], in.firstFrame)) throw std::runtime_error(FrameError(f[0]));
                    if (!jsonutil::ToCount(f[1], in.lastFrame)) throw std::runtime_error(FrameError(f[1]));
                } else
                    throw std::runtime_error("\"frames\" must be a frame number or [first, last]");
            } else {
                in.from = s.value("from", 0.0);
                in.to = s.value("to", in.from + 1e-6);
                // A moment, not a range: it fires in the first frame whose time reaches it, whatever the
                // frame time.
                in.once = s.contains("at") || (s.contains("from") && !s.contains("to"));
                if (s.contains("at")) {
                    in.from = s["at"].get<double>();
                    in.to = in.from;
                }
            }
            for (auto& k : Strings(s.value("keys", Json())))
                in.state.keys.push_back(k);
            for (auto& k : Strings(s.value("gamepadButtons", Json())))
                in.state.gamepadButtons.push_back(k);
            if (s.contains("mouse")) jsonutil::ToVec2(s["mouse"], in.state.mouseDelta);
            if (s.contains("gamepad") && s["gamepad"].is_object())
                for (auto& [k, v] : s["gamepad"].items())
                    in.state.gamepadAxes.emplace_back(k, StepFloat(v));
            if (s.contains("axes") && s["axes"].is_object())
                for (auto& [k, v] : s["axes"].items())
                    in.state.axisOverrides.emplace_back(k, StepFloat(v));
            if (s.contains("controllers")) {
                in.hasControllers = true;
                in.state.controllers = Strings(s["controllers"]);
            }
            if (s.contains("touches"))
                for (auto& t : s["touches"]) {
                    Touch tt;
                    if (t.contains("id") && !jsonutil::ToInt(t["id"], tt.fingerId))
                        throw std::runtime_error("touch \"id\" " + t["id"].dump() +
                                                 " is not a whole number in the range of an int");
                    if (t.contains("position")) jsonutil::ToVec2(t["position"], tt.position);
                    if (t.contains("delta")) jsonutil::ToVec2(t["delta"], tt.deltaPosition);
                    tt.phase = PhaseOf(t.value("phase", "Began"));
                    in.state.touches.push_back(tt);
                }
            if (s.contains("ui"))
                for (auto& a : s["ui"]) {
                    ScriptedInput::Action act;
                    act.kind = a.value("action", "click");
                    act.object = a.value("object", "");
                    act.text = a.value("text", "");
                    if (a.contains("value")) act.value = StepFloat(a["value"]);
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
        if (recorder_) recorder_->Action(a);
        GameObject* g = e.FindById(a.object);
        if (!g) g = e.FindObject(a.object);
        if (!g) {
            e.LogWarning("scripted input: no object \"" + a.object + "\" for action " + a.kind);
            continue;
        }
        e.ui().ScriptedAction(*g, a.kind, a.text, a.value, a.vec);
    }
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
        }
    }
    current_.Merge(live_);
    if (liveControllers_) controllers_ = live_.controllers;
    current_.controllers = controllers_;
    prevRealTime_ = realTime;
    if (recorder_) recorder_->Frame(frame, current_);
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
