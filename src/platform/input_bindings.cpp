/*
 * Reads named axes and buttons from a JSON settings file and works out their values from a device
 * state. Load wraps Read so that an exception becomes error text; Read checks each entry into
 * local lists, which replace the stored ones only when the whole file has passed. Axis and Held
 * take the device state from the caller and keep nothing between calls, so the same binding can be
 * tested against this frame and the last.
 */
#include "platform/input_bindings.h"

#include "platform/json_util.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

using jsonutil::Json;

namespace {
// Accepts a single name or an array of them, so "a" and ["a"] give the same list. Anything that is
// not a string is skipped.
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

bool InputBindings::Load(const std::string& path, std::string* error) {
    // A binding entry of the wrong kind is reported, never thrown out of the engine's start.
    try {
        return Read(path, error);
    } catch (const std::exception& e) {
        if (error) *error = path + ": " + jsonutil::Reason(e);
        return false;
    }
}

// A successful read replaces all bindings, including those added by hand. A file without "axes" or
// "buttons" leaves that list empty.
bool InputBindings::Read(const std::string& path, std::string* error) {
    auto j = jsonutil::ReadFile(path, error);
    if (!j) return false;
    if (!j->is_object()) {
        if (error) *error = path + ": /: expected an object with \"axes\" and \"buttons\"";
        return false;
    }
    // Every entry is checked for its kind, so a wrong-typed value is a located error, not a stop.
    std::string bad;
    // Builds the place of a fault as a JSON pointer: list "axes", entry 2 and key "deadZone" give
    // "/axes/2/deadZone" after the path.
    auto where = [&](const char* list, std::size_t i, const char* key) {
        return path + ": /" + list + "/" + std::to_string(i) + "/" + key + ": ";
    };
    // An absent key is no fault: `out` keeps the binding's default, as in the two helpers below.
    // On a fault the reason goes into `bad`, which the entry loops pass on.
    auto names = [&](const Json& a, const char* list, std::size_t i, const char* key,
                     std::vector<std::string>& out) {
        if (!a.contains(key)) return true;
        const Json& v = a[key];
        bool ok = v.is_string() || v.is_array();
        // Stops at the first entry that is not a string. An empty array passes and gives no names.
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
            // The value is shown rather than its kind, since a number can have the right kind and
            // still be out of range.
            bad = where(list, i, key) + "expected a number in the range of a float, found " + a[key].dump();
            return false;
        }
        return true;
    };
    std::vector<AxisBinding> axes;
    std::vector<ButtonBinding> buttons;
    // A missing key gives a null value, which is not an array, so the loop below does not run.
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
        // The chain stops at the first fault, so `bad` describes the earliest one in this order.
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
    // Reached only when both lists are good; until here a failure leaves the old bindings in use.
    axes_ = std::move(axes);
    buttons_ = std::move(buttons);
    return true;
}

// With duplicate names the first binding wins, unlike axes, where all of them count. The pointer
// refers into the stored list, so it must not be kept across a load or an added button.
const ButtonBinding* InputBindings::FindButton(std::string_view n) const {
    for (auto& b : buttons_)
        if (b.name == n) return &b;
    return nullptr;
}

float InputBindings::Axis(std::string_view name, const DeviceState& s) const {
    // An override is returned as it is, with no dead zone, inversion or clamp applied.
    if (const float* o = s.Override(name)) return *o;
    float total = 0;
    // Several bindings may share a name (keys and gamepad); the strongest wins.
    for (auto& a : axes_) {
        if (a.name != name) continue;
        float v = 0;
        for (auto& k : a.positive)
            if (s.HasKey(k)) v += 1;
        for (auto& k : a.negative)
            if (s.HasKey(k)) v -= 1;
        // Opposite keys cancel out, and two positive keys held together give 1, not 2. The mouse
        // is added after this clamp, so its share can take the axis beyond 1.
        v = std::clamp(v, -1.0f, 1.0f);
        if (!a.mouseAxis.empty()) {
            // Any name other than "x" or "y" reads the wheel.
            float m = a.mouseAxis == "x" ? s.mouseDelta.x : a.mouseAxis == "y" ? s.mouseDelta.y : s.wheel;
            v += m * a.sensitivity;
        }
        if (!a.gamepadAxis.empty()) {
            if (const float* it = s.GamepadAxis(a.gamepadAxis)) {
                float g = *it;
                // Inside the dead zone the stick counts as zero; outside it the value is not
                // rescaled. With a dead zone of 0.2, 0.15 becomes 0 and 0.25 stays 0.25.
                if (std::fabs(g) < a.deadZone) g = 0;
                // The stick replaces the keys and mouse instead of adding to them, and only when
                // it is stronger: a held key's 1 beats a stick at -0.6.
                if (std::fabs(g) > std::fabs(v)) v = g;
            }
        }
        if (a.invert) v = -v;
        // Strength is compared without the sign, which is kept in the result: 0.4 and -0.9 give
        // -0.9. On a tie the earlier binding stays.
        if (std::fabs(v) > std::fabs(total)) total = v;
    }
    return total;
}

// One held key or gamepad button is enough; a binding with neither is never held.
bool InputBindings::Held(const ButtonBinding& b, const DeviceState& s) {
    for (auto& k : b.keys)
        if (s.HasKey(k)) return true;
    for (auto& k : b.gamepadButtons)
        if (s.HasButton(k)) return true;
    return false;
}

} // namespace kestrin
