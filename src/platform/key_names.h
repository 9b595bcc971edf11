#pragma once
// The names of keyboard keys and gamepad controls as input settings and scripts write them ("w",
// "left shift", "escape"; "A", "start"). A window backend reports keys under these names.
#include <string_view>
#include <vector>

namespace kestrin {

const std::vector<std::string_view>& KeyboardKeyNames();
const std::vector<std::string_view>& GamepadButtonNames();
const std::vector<std::string_view>& GamepadAxisNames();
bool IsKeyboardKeyName(std::string_view name);

} // namespace kestrin
