#pragma once
// What the input facility reads and a recording writes: touches, bindings, one frame's device state and the
// steps of a scripted input file.
#include "platform/math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position{0};
    Vector2 deltaPosition{0};
    TouchPhase phase = TouchPhase::Began;
};

struct AxisBinding {
    std::string name;
    std::vector<std::string> positive, negative; // keys
    std::string mouseAxis;                       // "x", "y" or "wheel"
    std::string gamepadAxis;                     // "leftX", "leftY", "rightX", "rightY", "triggers"
    float deadZone = 0.0f;
    float sensitivity = 1.0f;
    bool invert = false;
};

struct ButtonBinding {
    std::string name;
    std::vector<std::string> keys;
    std::vector<std::string> gamepadButtons;
};

// What the devices report in one frame (filled by a backend: the script now, a window later).
struct DeviceState {
    // Small flat lists, cleared and refilled each frame so that a steady frame allocates nothing.
    std::vector<std::string> keys; // held
    Vector2 mouseDelta{0};
    float wheel = 0;
    std::vector<std::pair<std::string, float>> gamepadAxes;   // by axis name
    std::vector<std::string> gamepadButtons;                  // held
    std::vector<std::pair<std::string, float>> axisOverrides; // an axis given directly by name
    std::vector<Touch> touches;
    std::vector<std::string> controllers;
    std::string text; // typed this frame, UTF-8
    void Clear();
    void Merge(const DeviceState& o);
    bool HasKey(std::string_view k) const;
    bool HasButton(std::string_view k) const;
    const float* GamepadAxis(std::string_view k) const;
    const float* Override(std::string_view k) const;
};

// One step of a scripted input file, active over a range of frames or of seconds. A script's seconds are the
// run's clock (with a fixed frame time, frames x dt), which runs on while the game is paused so that a
// script can resume it.
struct ScriptedInput {
    std::uint64_t firstFrame = 0, lastFrame = 0; // used when byFrames
    double from = 0, to = 0;                     // seconds, [from, to)
    bool byFrames = false;
    bool once = false; // a moment ("at"): active only in the first frame whose time reaches from
    bool hasControllers = false;
    DeviceState state;
    // UI actions and touch controls by object id.
    struct Action {
        std::string kind; // "click", "select", "deselect", "dropdown", "slider", "text", "submit",
                          // "joystick", "touchField"
        std::string object;
        std::string text;
        float value = 0;
        Vector2 vec{0};
    };
    std::vector<Action> actions;
    // Described fields of components set when the step starts ("set"), each value read as a level file's.
    struct FieldSet {
        std::string object, component, field;
        std::string value; // JSON text
        std::string where; // the entry's place in its script, for the warning when the set cannot be made
    };
    std::vector<FieldSet> sets;
    // A tap or a one-finger drag at pixel positions of the screen (origin top left): down at `from`,
    // moving evenly to `to`, lifted at its end (a tap: in the next frame).
    struct Pointer {
        bool on = false;
        Vector2 start{0}, end{0};
        enum class State { NotYetDown, Down, Lifted } state = State::NotYetDown;
        Vector2 last{0};
    } pointer;
    // What a recording of a run holds besides the devices, by frame, so that a live run replays frame for
    // frame: the frames' durations (one per frame of the range), the window's happenings, and how far each
    // background scene load had come at the frame's start (a value of 1 or more: built).
    std::vector<float> frameTimes;
    struct Window {
        bool on = false, quit = false, focusLost = false, focusGained = false;
        bool enterBackground = false, enterForeground = false, lowMemory = false;
        int width = 0, height = 0; // a new screen size when above 0
    } window;
    bool hasLoads = false;
    std::vector<float> loads;
    bool recordingOnly = false; // holds nothing but the above
};

} // namespace kestrin
