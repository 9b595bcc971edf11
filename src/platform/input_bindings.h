#pragma once
// The input settings: named axes and buttons bound to keys, mouse and gamepad (content/input.json), and what
// they read from one frame's devices.
#include "platform/input_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class InputBindings {
  public:
    // Replaces the bindings with the file's; on failure returns false with a message naming the file and
    // place, and keeps the bindings it had.
    bool Load(const std::string& path, std::string* error);
    void AddAxis(AxisBinding a) { axes_.push_back(std::move(a)); }
    void AddButton(ButtonBinding b) { buttons_.push_back(std::move(b)); }
    const std::vector<AxisBinding>& axes() const { return axes_; }
    const std::vector<ButtonBinding>& buttons() const { return buttons_; }

    // An axis of these devices: a value given by name, else the strongest of its bindings (0 unbound).
    float Axis(std::string_view name, const DeviceState& s) const;
    // Null for a name no binding has.
    const ButtonBinding* FindButton(std::string_view name) const;
    static bool Held(const ButtonBinding& b, const DeviceState& s);

  private:
    bool Read(const std::string& path, std::string* error);

    std::vector<AxisBinding> axes_;
    std::vector<ButtonBinding> buttons_;
};

} // namespace kestrin
