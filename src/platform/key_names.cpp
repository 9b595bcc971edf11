/*
 * Holds three fixed lists of input names, for keyboard keys, gamepad buttons and gamepad axes, and
 * answers whether a text is in the first of them. Each list is built on the first call of its
 * function and lives until the program ends, so callers share one vector by reference and may keep
 * that reference. The views point at string literals, which last for the whole run as well. The
 * membership test searches the same vector its getter returns, so a name added to that list is
 * accepted without a second edit.
 */
#include "platform/key_names.h"

#include <algorithm>

namespace kestrin {

const std::vector<std::string_view>& KeyboardKeyNames() {
    static const std::vector<std::string_view> names = [] {
        // Bracketed entries are names of their own: "[1]" does not match "1". Mouse buttons are
        // listed here too, so IsKeyboardKeyName("mouse 0") is true.
        std::vector<std::string_view> n = {
            "a",        "b",         "c",        "d",          "e",           "f",         "g",
            "h",        "i",         "j",        "k",          "l",           "m",         "n",
            "o",        "p",         "q",        "r",          "s",           "t",         "u",
            "v",        "w",         "x",        "y",          "z",           "0",         "1",
            "2",        "3",         "4",        "5",          "6",           "7",         "8",
            "9",        "space",     "return",   "enter",      "escape",      "backspace", "tab",
            "delete",   "insert",    "home",     "end",        "page up",     "page down", "up",
            "down",     "left",      "right",    "left shift", "right shift", "left ctrl", "right ctrl",
            "left alt", "right alt", "left cmd", "right cmd",  "caps lock",   "f1",        "f2",
            "f3",       "f4",        "f5",       "f6",         "f7",          "f8",        "f9",
            "f10",      "f11",       "f12",      "-",          "=",           "[",         "]",
            "\\",       ";",         "'",        ",",          ".",           "/",         "`",
            "[0]",      "[1]",       "[2]",      "[3]",        "[4]",         "[5]",       "[6]",
            "[7]",      "[8]",       "[9]",      "[+]",        "[-]",         "[*]",       "[/]",
            "[.]",      "mouse 0",   "mouse 1",  "mouse 2"};
        return n;
    }();
    return names;
}

const std::vector<std::string_view>& GamepadButtonNames() {
    static const std::vector<std::string_view> names = {
        "A",         "B",          "X",      "Y",        "LB",       "RB",        "back", "start",
        "leftStick", "rightStick", "dpadUp", "dpadDown", "dpadLeft", "dpadRight", "guide"};
    return names;
}

const std::vector<std::string_view>& GamepadAxisNames() {
    static const std::vector<std::string_view> names = {"leftX",    "leftY",       "rightX",      "rightY",
                                                        "triggers", "leftTrigger", "rightTrigger"};
    return names;
}

bool IsKeyboardKeyName(std::string_view name) {
    const auto& n = KeyboardKeyNames();
    // Compares the exact text, case included: "a" is found, "A" and an empty name are not.
    return std::find(n.begin(), n.end(), name) != n.end();
}

} // namespace kestrin
