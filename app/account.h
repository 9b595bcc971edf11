#pragma once
// The readable account of a run: one line per event a person would notice, and at the end how the run ended
// and which files it wrote.
#include "platform/engine.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrin {

// Returns "" for events too fine-grained for the account (volume fades, preference writes...).
std::string DescribeEvent(const TraceEvent& e);
std::string TraceLine(const TraceEvent& e);

// A number as a person reads it: at most two decimals, no trailing zeros, no "-0".
std::string Rounded(double v);

// Gathers the lines of one frame before writing them, so that the frame reads as one: a line said twice in a
// frame is said once, and the checkpoint's seven saved values read as one saved checkpoint.
class Account {
  public:
    // With `narrate` off (a window without --verbose) only warnings are told.
    explicit Account(std::ostream& out, bool narrate = true) : out_(out), narrate_(narrate) {}
    ~Account() { Flush(); }
    void Add(const TraceEvent& e);
    void Flush();

  private:
    std::string Head(std::uint64_t frame, double time) const;
    std::ostream& out_;
    bool narrate_ = true;
    bool open_ = false;
    std::uint64_t frame_ = 0;
    double time_ = 0;
    std::vector<std::string> lines_;
    std::unordered_set<std::string> said_; // this frame's lines, so a frame of thousands stays linear
    // Checkpoint pose values written this frame, by key, and where in the frame's lines they go.
    std::vector<std::pair<std::string, std::string>> pose_;
    std::size_t poseLine_ = 0;
    // Keys deleted this frame, said in one line.
    std::vector<std::string> deleted_;
    std::size_t deletedLine_ = 0;
    // The frame's other preference lines, and whether its commit failed: then none of them reads as saved.
    std::vector<std::size_t> prefLines_;
    bool notSaved_ = false;
};

// How a run ended, for the account's last lines.
struct RunOutcome {
    long frames = 0;        // frames run
    long framesAsked = 0;   // frames the run was given; -1 when no frame count limited it (a window)
    std::string framesFrom; // what set the length: "--frames 10", "--seconds 40", "the default"
    double dt = 1.0 / 60.0;
    double gameTime = 0;
    long stillFrames = 0;     // frames in which game time stood still (paused)
    double stillTime = 0;     // the frame time of those frames, as the clock (or --dt) gave it
    double slowTime = 0;      // game time lost to a time scale below 1 outside the pause
    long cappedFrames = 0;    // frames longer than the 1/3 s cap
    double capLost = 0;       // frame time beyond the 1/3 s cap
    double realSeconds = -1;  // a windowed run's length by the clock (its frames follow it); -1 otherwise
    double secondsAsked = -1; // a window's --seconds of real time; -1 when not given
    double givenTime = -1;    // the sum of the frames' durations when a recording gave them; -1 otherwise
    bool quit = false;
    std::string scene;
    std::vector<std::pair<std::string, std::string>> files; // what, path
};
std::vector<std::string> DescribeOutcome(const RunOutcome& r);

} // namespace kestrin
