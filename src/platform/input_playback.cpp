#include "platform/input_playback.h"

#include "platform/engine.h"
#include "platform/field_set.h"
#include "platform/input_record.h"
#include "platform/window_backend.h"

#include <algorithm>

namespace kestrin {

void ScriptPlayback::Add(std::vector<ScriptedInput> steps) {
    for (auto& s : steps) {
        // A recording's frame data is looked up by frame, not walked through each frame with the steps.
        if (!s.frameTimes.empty()) frameTimes_[s.firstFrame] = std::move(s.frameTimes);
        if (s.window.on) {
            // Two steps of one frame say together what the window did in it.
            ScriptedInput::Window& w = windows_[s.firstFrame];
            const ScriptedInput::Window& n = s.window;
            w.on = true;
            w.quit = w.quit || n.quit;
            w.focusLost = w.focusLost || n.focusLost;
            w.focusGained = w.focusGained || n.focusGained;
            w.enterBackground = w.enterBackground || n.enterBackground;
            w.enterForeground = w.enterForeground || n.enterForeground;
            w.lowMemory = w.lowMemory || n.lowMemory;
            if (n.width > 0) {
                w.width = n.width;
                w.height = n.height;
            }
        }
        if (s.hasLoads) loads_[s.firstFrame] = std::move(s.loads);
        if (!s.recordingOnly) steps_.push_back(std::move(s));
    }
}

void ScriptPlayback::Clear() {
    steps_.clear();
    frameTimes_.clear();
    windows_.clear();
    loads_.clear();
}

bool ScriptPlayback::StepActive(const ScriptedInput& s, std::uint64_t frame, double time) const {
    if (s.byFrames) return frame >= s.firstFrame && frame <= s.lastFrame;
    if (s.once) return time >= s.from && prevTime_ < s.from;
    return time >= s.from && time < s.to;
}

void ScriptPlayback::Play(std::uint64_t frame, double time, DeviceState& into,
                          std::vector<std::string>& controllers, InputRecorder* recorder) {
    for (auto& s : steps_) {
        if (!StepActive(s, frame, time)) continue;
        into.Merge(s.state);
        if (s.hasControllers) controllers = s.state.controllers;
    }
    for (auto& s : steps_) {
        // One-shot actions fire in the first frame of their range.
        bool first = s.byFrames ? frame == s.firstFrame : time >= s.from && prevTime_ < s.from;
        if (StepActive(s, frame, time) && !s.actions.empty()) ApplyActions(s, first, recorder);
        if (first && !s.sets.empty() && StepActive(s, frame, time)) ApplySets(s, recorder);
    }
    for (auto& s : steps_)
        if (s.pointer.on) PointerStep(s, time, into);
}

// Touch controls are held for every frame of their range; other UI actions happen once, at its start.
void ScriptPlayback::ApplyActions(const ScriptedInput& s, bool first, InputRecorder* recorder) {
    Engine& e = engine_;
    for (auto& a : s.actions) {
        bool held = a.kind == "joystick" || a.kind == "touchField";
        if (!held && !first) continue;
        if (recorder) recorder->Action(a);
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
void ScriptPlayback::ApplySets(const ScriptedInput& s, InputRecorder* recorder) {
    Engine& e = engine_;
    for (auto& fs : s.sets) {
        std::string err, warning;
        Component* c = FindNamedComponent(e, fs.object, fs.component, &err);
        if (c && SetField(&engine_, *c, fs.field, fs.value, &err, &warning)) {
            if (recorder) recorder->Set(fs);
            if (!warning.empty()) e.LogWarning("scripted input: " + fs.where + ": " + warning);
            continue;
        }
        e.LogWarning("scripted input: " + fs.where + ": " + err + "; nothing was set");
    }
}

// One finger of a scripted tap or drag: down in the first frame of its range, moving evenly, lifted in
// the first frame at or past its end (a tap: the frame after it went down).
void ScriptPlayback::PointerStep(ScriptedInput& s, double time, DeviceState& into) {
    using State = ScriptedInput::Pointer::State;
    auto& p = s.pointer;
    if (p.state == State::Lifted || time < s.from) return;
    double span = s.to - s.from;
    float t = span > 0 ? static_cast<float>(std::clamp((time - s.from) / span, 0.0, 1.0)) : 1.0f;
    Vector2 pos = p.start + (p.end - p.start) * t;
    Touch touch;
    touch.fingerId = 0;
    if (p.state == State::NotYetDown) {
        p.state = State::Down;
        pos = p.start;
        touch.phase = TouchPhase::Began;
    } else if (time >= s.to) {
        p.state = State::Lifted;
        pos = p.end;
        touch.phase = TouchPhase::Ended;
    } else {
        touch.phase = pos == p.last ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    touch.position = pos;
    touch.deltaPosition = touch.phase == TouchPhase::Began ? Vector2(0) : pos - p.last;
    p.last = pos;
    into.touches.push_back(touch);
}

void ScriptPlayback::Window(std::uint64_t frame, WindowEvents& events) const {
    auto it = windows_.find(frame);
    if (it == windows_.end()) return;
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

bool ScriptPlayback::FrameTime(std::uint64_t frame, float& dt) const {
    auto it = frameTimes_.upper_bound(frame);
    if (it == frameTimes_.begin()) return false;
    --it;
    if (frame - it->first >= it->second.size()) return false;
    dt = it->second[frame - it->first];
    return true;
}

std::uint64_t ScriptPlayback::frameTimesEnd() const {
    if (frameTimes_.empty()) return 0;
    auto& last = *frameTimes_.rbegin();
    return last.first + last.second.size() - 1;
}

const std::vector<float>* ScriptPlayback::Loads(std::uint64_t frame) const {
    auto it = loads_.find(frame);
    return it == loads_.end() ? nullptr : &it->second;
}

} // namespace kestrin
