#pragma once
// Recording a run's input in the scripted input format: each frame's device state as the input facility saw
// it (scripted, manual and live together) and the UI actions it applied, one step per frame or per run of
// identical frames. Replaying the file gives the recorded run again, frame for frame.
#include "platform/input_types.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrin {

struct WindowEvents;

class InputRecorder {
  public:
    // Opens the file; ok() says whether it could be written (error says why).
    explicit InputRecorder(const std::string& path);
    ~InputRecorder();
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;
    bool ok() const { return file_ != nullptr; }
    const std::string& error() const { return error_; }

    // From the input facility: an action it applied this frame, then the frame's state.
    void Action(const ScriptedInput::Action& a);
    // A described field set in this frame (by the script or the inspector), written as a "set" entry.
    void Set(const ScriptedInput::FieldSet& f);
    void Frame(std::uint64_t frame, const DeviceState& state);
    // Each frame's duration as the run's clock gave it, and the window's happenings in it (from the input
    // facility, every frame, also one that the app spends away).
    void FrameTime(std::uint64_t frame, float dt, const WindowEvents& events);
    // The screen's size as the run starts, written with the next frame's window happenings so that a replay
    // lays the interface out as the recorded run did.
    void ScreenSize(int width, int height) {
        startWidth_ = width;
        startHeight_ = height;
    }
    // How far the background scene loads had come at the start of a frame (1: built), written where it
    // changes.
    void Loads(std::uint64_t frame, const std::vector<float>& loads);
    // Writes what is pending and closes the file, leaving a complete script.
    void Finish();

  private:
    void Flush();
    void FlushTimes();
    void Write(const std::string& step);
    std::FILE* file_ = nullptr;
    std::string error_;
    // The step being gathered: frames [first, last] of one state without actions.
    bool pending_ = false;
    std::uint64_t first_ = 0, last_ = 0;
    DeviceState state_;
    std::vector<std::string> controllers_; // as last written
    bool controllersChanged_ = false;
    std::vector<ScriptedInput::Action> actions_;
    std::vector<ScriptedInput::Action> frameActions_;
    std::vector<ScriptedInput::FieldSet> sets_, frameSets_;
    bool wroteStep_ = false;
    // Durations of frames [timesFirst_, ...], written in steps of a second or so.
    std::uint64_t timesFirst_ = 0;
    std::vector<float> times_;
    std::vector<float> loads_; // as last written
    int startWidth_ = 0, startHeight_ = 0;
    std::string line_;
};

} // namespace kestrin
