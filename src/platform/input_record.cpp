/*
 * Turns a run's input into a JSON script, written step by step while the run goes on. Actions and
 * sets heard during a frame wait until Frame is called for it, so they have to come first; Frame
 * then extends the pending step, or flushes it and begins another. Durations, window happenings
 * and loads go out as steps of their own in between, which a replay files by frame. Finish, also
 * run by the destructor, writes what is still pending and closes the JSON.
 */
#include "platform/input_record.h"

#include "platform/window_backend.h"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace kestrin {

using Json = nlohmann::json;

namespace {
// These names have to match the ones ReadTouches accepts in input_script.cpp, or a recording would
// not load again.
const char* PhaseName(TouchPhase p) {
    switch (p) {
    case TouchPhase::Moved:
        return "Moved";
    case TouchPhase::Stationary:
        return "Stationary";
    case TouchPhase::Ended:
        return "Ended";
    case TouchPhase::Canceled:
        return "Canceled";
    default:
        return "Began";
    }
}

// Floats go out as doubles, which the reader turns back into the same floats.
Json Pair(const Vector2& v) { return Json::array({static_cast<double>(v.x), static_cast<double>(v.y)}); }

// Order counts: the same fingers listed in another order are a different state and start a new
// step.
bool SameTouches(const std::vector<Touch>& a, const std::vector<Touch>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].fingerId != b[i].fingerId || a[i].position != b[i].position ||
            a[i].deltaPosition != b[i].deltaPosition || a[i].phase != b[i].phase)
            return false;
    return true;
}

// Controllers are left out, as Frame compares them with the last written list itself. A new member
// of DeviceState has to be added here, in Empty, in Frame's copy and in Flush, or a change in it
// would be lost inside a run.
bool Same(const DeviceState& a, const DeviceState& b) {
    return a.keys == b.keys && a.mouseDelta == b.mouseDelta && a.wheel == b.wheel && a.text == b.text &&
           a.gamepadAxes == b.gamepadAxes && a.gamepadButtons == b.gamepadButtons &&
           a.axisOverrides == b.axisOverrides && SameTouches(a.touches, b.touches);
}

bool Empty(const DeviceState& s) {
    return s.keys.empty() && s.mouseDelta == Vector2(0) && s.wheel == 0 && s.text.empty() &&
           s.gamepadAxes.empty() && s.gamepadButtons.empty() && s.axisOverrides.empty() && s.touches.empty();
}
} // namespace

// Mode "w" empties a file that is already there. On failure file_ stays null, and the methods that
// write return at once.
InputRecorder::InputRecorder(const std::string& path) {
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        error_ = path + ": cannot be written (" + std::strerror(errno) + ")";
        return;
    }
    std::fputs("{\"steps\": [\n", file_);
}

InputRecorder::~InputRecorder() { Finish(); }

void InputRecorder::Action(const ScriptedInput::Action& a) { frameActions_.push_back(a); }

void InputRecorder::Set(const ScriptedInput::FieldSet& f) { frameSets_.push_back(f); }

// Identical frames 10, 11 and 12 become one step [10, 12]. With an action in frame 11 they become
// three steps, since an action must not be repeated over a range: 11 does not join 10, and 12 does
// not join 11 because actions_ still holds the action.
void InputRecorder::Frame(std::uint64_t frame, const DeviceState& state) {
    if (!file_) return;
    bool controllersChanged = state.controllers != controllers_;
    // A run of identical frames without actions becomes one step over a range of frames.
    if (pending_ && !controllersChanged && frameActions_.empty() && actions_.empty() && frameSets_.empty() &&
        sets_.empty() && frame == last_ + 1 && Same(state, state_)) {
        last_ = frame;
        return;
    }
    // The old step has to be written before the members below are overwritten, controllers_ among
    // them.
    Flush();
    // An idle frame writes nothing and leaves pending_ false, so the next busy frame starts a new
    // step. A change of controllers alone is still worth a step.
    if (Empty(state) && frameActions_.empty() && frameSets_.empty() && !controllersChanged) return;
    pending_ = true;
    first_ = last_ = frame;
    // Copied member by member into kept buffers, so a steady recording allocates nothing.
    state_.keys = state.keys;
    state_.mouseDelta = state.mouseDelta;
    state_.gamepadAxes = state.gamepadAxes;
    state_.gamepadButtons = state.gamepadButtons;
    state_.axisOverrides = state.axisOverrides;
    state_.touches = state.touches;
    state_.wheel = state.wheel;
    state_.text = state.text;
    controllersChanged_ = controllersChanged;
    if (controllersChanged) controllers_ = state.controllers;
    // Flush has emptied actions_ by now, so the swap hands over this frame's actions and gives
    // back an empty buffer with its capacity kept; the sets below go the same way.
    actions_.swap(frameActions_);
    frameActions_.clear();
    sets_.swap(frameSets_);
    frameSets_.clear();
}

// Builds the pending step's JSON. Members with nothing in them are left out, and the reader then
// leaves them at their defaults.
void InputRecorder::Flush() {
    if (!file_ || !pending_) return;
    pending_ = false;
    Json s = Json::object();
    if (first_ == last_)
        s["frames"] = first_;
    else
        s["frames"] = Json::array({first_, last_});
    if (!state_.keys.empty()) s["keys"] = state_.keys;
    if (!state_.gamepadButtons.empty()) s["gamepadButtons"] = state_.gamepadButtons;
    if (state_.mouseDelta != Vector2(0)) s["mouse"] = Pair(state_.mouseDelta);
    if (state_.wheel != 0) s["wheel"] = static_cast<double>(state_.wheel);
    if (!state_.text.empty()) s["text"] = state_.text;
    // Axes as objects: a later entry of the same name wins when read, as it did when merged.
    if (!state_.gamepadAxes.empty()) {
        Json g = Json::object();
        for (auto& [k, v] : state_.gamepadAxes)
            g[k] = static_cast<double>(v);
        s["gamepad"] = g;
    }
    if (!state_.axisOverrides.empty()) {
        Json g = Json::object();
        for (auto& [k, v] : state_.axisOverrides)
            g[k] = static_cast<double>(v);
        s["axes"] = g;
    }
    // Written only in a step where the list changed. An empty list is written too, as [], which is
    // how a replay learns that the last controller went away.
    if (controllersChanged_) s["controllers"] = controllers_;
    if (!state_.touches.empty()) {
        Json ts = Json::array();
        for (auto& t : state_.touches)
            ts.push_back({{"id", t.fingerId},
                          {"position", Pair(t.position)},
                          {"delta", Pair(t.deltaPosition)},
                          {"phase", PhaseName(t.phase)}});
        s["touches"] = ts;
    }
    if (!actions_.empty()) {
        Json us = Json::array();
        for (auto& a : actions_) {
            Json u = {{"action", a.kind}, {"object", a.object}};
            if (!a.text.empty()) u["text"] = a.text;
            if (a.value != 0) u["value"] = static_cast<double>(a.value);
            // The reader puts "direction" and "drag" into the same vector, so one name serves both
            // kinds of action.
            if (a.vec != Vector2(0)) u["direction"] = Pair(a.vec);
            us.push_back(u);
        }
        s["ui"] = us;
        actions_.clear();
    }
    if (!sets_.empty()) {
        Json fs = Json::array();
        for (auto& f : sets_) {
            // The value is held as JSON text; parsing it puts the value itself into the step
            // rather than a quoted string. With exceptions off, malformed text gives a discarded
            // value.
            Json value = Json::parse(f.value, nullptr, false);
            if (value.is_discarded()) continue; // only sets that were made are heard, and those parsed
            fs.push_back(
                {{"object", f.object}, {"component", f.component}, {"field", f.field}, {"value", value}});
        }
        if (!fs.empty()) s["set"] = fs;
        sets_.clear();
    }
    Write(s.dump());
}

void InputRecorder::Write(const std::string& step) {
    // The comma goes before a step, not after it, so the list needs only its closing brackets at
    // any moment.
    line_ = (wroteStep_ ? ",\n" : "") + step;
    wroteStep_ = true;
    std::fputs(line_.c_str(), file_);
    // Each step reaches the file as it is made: a run that is killed keeps its input up to then, short only
    // of the closing "] }".
    std::fflush(file_);
}

void InputRecorder::FrameTime(std::uint64_t frame, float dt, const WindowEvents& e) {
    if (!file_) return;
    // A list covers consecutive frames without gaps. Starting at frame 100, it is full with 60
    // entries for 100 to 159, and frame 160 begins the next one.
    if (!times_.empty() && (frame != timesFirst_ + times_.size() || times_.size() >= 60)) FlushTimes();
    if (times_.empty()) timesFirst_ = frame;
    times_.push_back(dt);
    // A resize in the same frame takes precedence over the starting size, which is then dropped
    // below, as it is once written.
    bool startSize = startWidth_ > 0 && !e.resized;
    bool any = e.quit || e.resized || e.focusLost || e.focusGained || e.enterBackground ||
               e.enterForeground || e.lowMemory || startSize;
    if (!any) return;
    Json w = Json::object();
    if (e.quit) w["quit"] = true;
    if (e.resized) w["size"] = Json::array({e.width, e.height});
    if (startSize) w["size"] = Json::array({startWidth_, startHeight_});
    startWidth_ = startHeight_ = 0;
    if (e.focusLost) w["focusLost"] = true;
    if (e.focusGained) w["focusGained"] = true;
    if (e.enterBackground) w["enterBackground"] = true;
    if (e.enterForeground) w["enterForeground"] = true;
    if (e.lowMemory) w["lowMemory"] = true;
    Write(Json{{"frames", frame}, {"window", w}}.dump());
}

void InputRecorder::FlushTimes() {
    if (!file_ || times_.empty()) return;
    Json ts = Json::array();
    for (float t : times_)
        ts.push_back(static_cast<double>(t));
    // The range is inclusive, 100 + 60 - 1 = 159, since the reader demands exactly one duration
    // per frame.
    std::uint64_t last = timesFirst_ + times_.size() - 1;
    Write(Json{{"frames", Json::array({timesFirst_, last})}, {"frameTimes", ts}}.dump());
    times_.clear();
}

void InputRecorder::Loads(std::uint64_t frame, const std::vector<float>& loads) {
    if (!file_ || loads == loads_) return;
    // An empty list is remembered though not written, so a later load with the same progress as an
    // earlier one counts as a change again.
    loads_ = loads;
    if (loads.empty()) return; // the next load starts from nothing
    Json ls = Json::array();
    for (float p : loads)
        ls.push_back(static_cast<double>(p));
    Write(Json{{"frames", frame}, {"loads", ls}}.dump());
}

// Both flushes need the file still open. Clearing file_ makes a second call, such as the
// destructor's after an explicit one, do nothing.
void InputRecorder::Finish() {
    if (!file_) return;
    Flush();
    FlushTimes();
    std::fputs("\n] }\n", file_);
    std::fclose(file_);
    file_ = nullptr;
}

} // namespace kestrin
