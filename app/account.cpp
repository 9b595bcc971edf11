/*
 * Turns trace events into readable lines and writes them one frame at a time. Account::Add opens a
 * frame with its first event, and an event with another frame number flushes what was gathered
 * before it is taken in itself. Checkpoint pose writes and deletions each reserve an empty slot in
 * lines_, which Flush fills, so the combined line stands where the first of them happened. Other
 * preference lines are remembered by index, so until the flush lines may be appended but not
 * moved. The last frame comes out through a call to Flush or the destructor. DescribeOutcome uses
 * none of this state and words the end of a run from its totals.
 */
#include "account.h"

#include "progress/pref_keys.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kestrin {

namespace {

namespace pk = prefkeys;

bool IsPoseKey(const std::string& k) {
    for (const char* p : {pk::kPosX, pk::kPosY, pk::kPosZ, pk::kRotX, pk::kRotY, pk::kRotZ, pk::kRotW})
        if (k == p) return true;
    return false;
}

// What each preference the game knows by name holds, in words.
std::string PrefName(const std::string& k) {
    struct Name {
        const char* key;
        const char* words;
    };
    static const Name names[] = {
        {pk::kPosX, "checkpoint position x"},
        {pk::kPosY, "checkpoint position y"},
        {pk::kPosZ, "checkpoint position z"},
        {pk::kRotX, "checkpoint rotation x"},
        {pk::kRotY, "checkpoint rotation y"},
        {pk::kRotZ, "checkpoint rotation z"},
        {pk::kRotW, "checkpoint rotation w"},
        {pk::kScene, "level to continue"},
        {pk::kTargetting, "targetting hint flag"},
        {pk::kGraphics, "graphics setting"},
        {pk::kShadows, "shadows setting"},
        {pk::kPost, "post-processing setting"},
        {pk::kHud, "HUD setting"},
        {pk::kFps, "frame-rate setting"},
        {pk::kIdioma, "language setting"},
        {pk::kGui, "controller layout setting"},
        {pk::kController, "gamepad look sensitivity"},
        {pk::kTouchpad, "touch look sensitivity"},
        {pk::kFx, "ambient volume"},
        {"Kestrin_Music", "music volume"},
    };
    for (auto& n : names)
        if (k == n.key) return n.words;
    // An unknown key is still told, quoted as it is, so that its write does not vanish from the
    // account.
    return "preference \"" + k + "\"";
}

// Numbers written as text by the preferences (floats as %g) read rounded; other text stays as it is.
std::string ReadableValue(const std::string& v) {
    // strtod stops at once on an empty string, at its terminator, and gives 0, so without this an
    // empty value would read as the number 0.
    if (v.empty()) return "\"\"";
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    // The whole text must be a number: "0.70710678" reads as 0.71, while "12abc" stops at the a
    // and is returned unchanged. The finite test leaves "inf" and "nan", which strtod accepts, as
    // they were written.
    if (end && *end == 0 && std::isfinite(d)) return Rounded(d);
    return v;
}

std::string Seconds(double s) { return Rounded(s) + " s"; }

// A frame time as a person gives it: "1/60 s" where it is one, else rounded seconds.
std::string FrameTime(double dt) {
    // A dt of 1/60 gives 60 within rounding and reads "1/60 s"; 0.03 gives 33.33 and reads "0.03
    // s". The lower bound of 2 keeps a full second from reading "1/1 s". A dt of 0 gives infinity,
    // whose difference from itself is NaN, so the test fails and the plain form is used.
    double per = 1.0 / dt;
    if (std::fabs(per - std::round(per)) < 1e-6 && per >= 2) return "1/" + Rounded(std::round(per)) + " s";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g s", dt);
    return buf;
}

} // namespace

std::string Rounded(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s = buf;
    // Zeros are stripped only where there is a decimal point: 2.50 becomes 2.5, and 100.00 becomes
    // "100." and then 100, its own zeros kept because the loop stops at the point.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative such as -0.004 prints as "-0.00", which the stripping turns into "-0".
    if (s == "-0") s = "0";
    return s;
}

// Writes one event as a JSON object on a single line. The event's own fields go in last, so a
// field named frame, time or event would replace the common one.
std::string TraceLine(const TraceEvent& e) {
    nlohmann::json j;
    j["frame"] = e.frame;
    j["time"] = e.time;
    j["event"] = e.kind;
    for (auto& [k, v] : e.fields)
        j[k] = v;
    return j.dump();
}

// Add drops an event when this returns "", so a new kind of event stays out of the account until
// it gets a branch here.
std::string DescribeEvent(const TraceEvent& e) {
    auto f = [&](const char* k) { return e.Get(k); };
    if (e.kind == "sound") return f("object") + " plays \"" + f("clip") + "\"";
    if (e.kind == "sound_stopped") return f("object") + " stops \"" + f("clip") + "\"";
    if (e.kind == "shown") return f("object") + " shown";
    if (e.kind == "hidden") return f("object") + " hidden";
    if (e.kind == "created") return f("object") + " created";
    if (e.kind == "destroyed") return f("object") + " destroyed";
    if (e.kind == "tag") return f("object") + " is now tagged \"" + f("tag") + "\"";
    // Flush looks for the opening "saved " to reword this line when the frame's commit failed, so
    // the two must change together.
    if (e.kind == "pref_write") return "saved " + PrefName(f("key")) + " = " + ReadableValue(f("value"));
    if (e.kind == "pref_delete") return "cleared the saved " + PrefName(f("key"));
    if (e.kind == "scene_load")
        return "loading scene " + f("scene") + (f("mode").empty() ? "" : " in the background");
    if (e.kind == "scene_activated") return "scene " + f("scene") + " is now active";
    if (e.kind == "warning") return "warning: " + f("message");
    if (e.kind == "log") return f("message");
    if (e.kind == "url") return "opened web page " + f("url");
    if (e.kind == "quit") return "quit";
    // The trace names the volume as "object" and what moved into it as "other".
    if (e.kind == "trigger_enter") return f("other") + " enters " + f("object");
    if (e.kind == "trigger_exit") return f("other") + " leaves " + f("object");
    if (e.kind == "click") return "pressed " + f("object");
    if (e.kind == "clip") return f("object") + " animates \"" + f("clip") + "\"";
    if (e.kind == "timeline") return f("object") + " timeline " + f("state");
    if (e.kind == "particles") return f("object") + " particles " + f("state");
    if (e.kind == "reverb") return f("object") + " reverb " + f("preset");
    // Any state other than "on" reads as the end of the pause.
    if (e.kind == "pause") return f("state") == "on" ? "game paused" : "game resumed";
    return "";
}

// Pads both numbers so that the lines stand in columns: 12.5 s at frame 750 gives "[  12.50s f750
// ] ". The cast matches %llu, since std::uint64_t is a different type on some platforms.
std::string Account::Head(std::uint64_t frame, double time) const {
    char head[48];
    std::snprintf(head, sizeof head, "[%7.2fs f%-5llu] ", time, static_cast<unsigned long long>(frame));
    return head;
}

void Account::Add(const TraceEvent& e) {
    // Dropped events return before they can open a frame, so a quiet account flushes between
    // warnings only.
    if (!narrate_ && e.kind != "warning") return;
    if (open_ && e.frame != frame_) Flush();
    // The time of the frame's first event heads all of its lines.
    if (!open_) {
        open_ = true;
        frame_ = e.frame;
        time_ = e.time;
    }
    if (e.kind == "pref_write" && IsPoseKey(e.Get("key"))) {
        if (pose_.empty()) {
            // The first pose value reserves the line and the later ones just join pose_, so other
            // events of the frame keep their order around it.
            poseLine_ = lines_.size();
            lines_.emplace_back(); // filled in at the end of the frame
        }
        pose_.emplace_back(e.Get("key"), e.Get("value"));
        return;
    }
    if (e.kind == "pref_delete") {
        if (deleted_.empty()) {
            deletedLine_ = lines_.size();
            lines_.emplace_back();
        }
        deleted_.push_back(e.Get("key"));
        return;
    }
    // This sets a flag that Flush reads, so it covers the whole frame's writes, whether they came
    // before or after it.
    if (e.kind == "prefs_not_saved") {
        notSaved_ = true;
        return;
    }
    std::string line = DescribeEvent(e);
    // The frame stays open even if nothing in it is told; Flush then writes no line for it.
    if (line.empty()) return;
    // Two sources restarting the same clip in one frame, or one notice raised twice, are one thing heard.
    if (!said_.insert(line).second) return;
    // Taken before the push, the size is the index the new line will have. A repeated line has
    // already returned above, so each index points at its own line.
    if (e.kind == "pref_write") prefLines_.push_back(lines_.size());
    lines_.push_back(std::move(line));
}

void Account::Flush() {
    // Makes a second call harmless, such as the destructor's after an explicit flush.
    if (!open_) return;
    if (!pose_.empty()) {
        // Finds a key among the frame's pose values and parses it; false when the key was not
        // written or its text is not wholly a number.
        auto value = [&](const char* k, double& out) {
            for (auto& [key, v] : pose_)
                if (key == k) {
                    char* end = nullptr;
                    out = std::strtod(v.c_str(), &end);
                    return end && *end == 0;
                }
            return false;
        };
        double px, py, pz, rx, ry, rz, rw;
        // The chain stops at the first value that is missing or unreadable, so the arithmetic
        // below runs with all seven set. A frame that wrote just part of the pose goes to the
        // other branch, which lists what it has.
        if (value(pk::kPosX, px) && value(pk::kPosY, py) && value(pk::kPosZ, pz) && value(pk::kRotX, rx) &&
            value(pk::kRotY, ry) && value(pk::kRotZ, rz) && value(pk::kRotW, rw)) {
            // The heading: the angle of the forward axis about +Y, 0 facing +Z.
            double fx = 2 * (rx * rz + rw * ry), fz = 1 - 2 * (rx * rx + ry * ry);
            // A quarter turn about +Y, with ry = rw = 0.7071, gives fx = 1 and fz = 0, hence a
            // heading of 90 degrees.
            double heading = std::atan2(fx, fz) * 180.0 / 3.14159265358979323846;
            lines_[poseLine_] = std::string(notSaved_ ? "kept the checkpoint in memory only, not saved"
                                                      : "saved the checkpoint") +
                                ": position (" + Rounded(px) + ", " + Rounded(py) + ", " + Rounded(pz) +
                                "), heading " + Rounded(std::round(heading)) + " degrees";
        } else {
            std::string s;
            for (auto& [k, v] : pose_)
                s += (s.empty() ? "" : ", ") + PrefName(k) + " = " + ReadableValue(v);
            lines_[poseLine_] = "saved " + s;
            // Unlike the full checkpoint line, which words a failed commit itself, this one relies
            // on the loop below to reword it.
            prefLines_.push_back(poseLine_);
        }
    }
    // The frame's writes did not reach the file: they hold for this run only.
    if (notSaved_)
        for (std::size_t i : prefLines_)
            if (lines_[i].rfind("saved ", 0) == 0)
                lines_[i] = "kept in memory only, not saved: " + lines_[i].substr(6);
    if (!deleted_.empty()) {
        std::string s;
        bool pose = false;
        // The pose keys collapse into one mention at the place of the first: deleting position x,
        // position y and the scene key reads "the checkpoint, the level to continue".
        for (auto& k : deleted_) {
            if (IsPoseKey(k)) {
                if (pose) continue;
                pose = true;
                s += (s.empty() ? "" : ", ") + std::string("the checkpoint");
                continue;
            }
            s += (s.empty() ? "" : ", ") + std::string("the ") + PrefName(k);
        }
        lines_[deletedLine_] = (notSaved_ ? "cleared the progress in memory only, not saved: "
                                          : "cleared the saved progress: ") +
                               s;
    }
    std::string head = Head(frame_, time_);
    for (auto& l : lines_)
        out_ << head << l << '\n';
    out_.flush();
    // The per-frame state is emptied together, since the stored indexes mean nothing once lines_
    // is cleared. poseLine_ and deletedLine_ need no reset, being set again with the first entry
    // of their lists.
    lines_.clear();
    said_.clear();
    pose_.clear();
    deleted_.clear();
    prefLines_.clear();
    notSaved_ = false;
    open_ = false;
}

std::vector<std::string> DescribeOutcome(const RunOutcome& r) {
    std::vector<std::string> out;
    std::string scene = r.scene.empty() ? "no scene" : "scene " + r.scene;
    // A negative realSeconds marks a run without a window, and the wording below follows from
    // that.
    bool window = r.realSeconds >= 0;
    std::string ran = std::to_string(r.frames) + " frames";
    // Quitting is tested first because it cuts a run short of its asked length: 120 frames out of
    // 600 read "after 120 of 600 frames". With framesAsked at -1 only the count is told.
    if (r.quit)
        out.push_back(std::string(window ? "the run ended when the window was closed or the game quit"
                                         : "the run ended when the game quit") +
                      ", after " +
                      (r.framesAsked >= 0 ? std::to_string(r.frames) + " of " + std::to_string(r.framesAsked)
                                          : std::to_string(r.frames)) +
                      " frames, in " + scene);
    else if (window && r.secondsAsked >= 0)
        out.push_back("the run ended after " + Seconds(r.realSeconds) + " of real time (" + r.framesFrom +
                      "), " + ran + ", in " + scene);
    else
        out.push_back("the run ended after all its " + ran + " (" + r.framesFrom + "), in " + scene);

    // Why game time is short of the time the frames were given: the pause, a slowed time scale, and frames
    // that counted as 1/3 s, however long they took.
    std::vector<std::string> why;
    if (r.stillFrames > 0)
        why.push_back("the game was paused for " + std::to_string(r.stillFrames) + " frames (" +
                      Seconds(r.stillTime) + "), and paused game time stands still");
    // The small threshold keeps floating-point residue from being told as a loss of "0 s".
    if (r.slowTime > 1e-6) why.push_back("a slowed time scale took " + Seconds(r.slowTime));
    if (r.cappedFrames > 0 && r.capLost > 1e-6)
        why.push_back(std::to_string(r.cappedFrames) + (r.cappedFrames == 1 ? " frame" : " frames") +
                      " longer than 1/3 s counted as 1/3 s (" + Seconds(r.capLost) + " less)");
    // Stays empty when there is no reason, so it can be appended in every case; otherwise it opens
    // with a colon and separates the reasons with semicolons.
    std::string because;
    for (std::size_t i = 0; i < why.size(); ++i)
        because += (i ? "; " : ": ") + why[i];
    if (window) {
        // A window's frames take what the clock gives them, so the comparison is with real time.
        out.push_back("game time " + Seconds(r.gameTime) + " over " + ran + " in " + Seconds(r.realSeconds) +
                      " of real time" + because);
    } else {
        // Recorded durations can differ from frame to frame, so their sum is used where there is
        // one; otherwise 600 frames of 1/60 s make 10 s.
        double wall = r.givenTime >= 0 ? r.givenTime : r.frames * r.dt;
        std::string frames =
            ran + (r.givenTime >= 0 ? " of the recorded durations" : " of " + FrameTime(r.dt));
        // The rounded texts are compared, not the numbers, so 9.999 and 10.001 both read 10 and
        // the line does not say "10 s, not 10 s".
        out.push_back(
            (Rounded(r.gameTime) == Rounded(wall)
                 ? "game time " + Seconds(r.gameTime) + " (" + frames + ")"
                 : "game time " + Seconds(r.gameTime) + ", not " + Seconds(wall) + " (" + frames + ")") +
            because);
    }
    if (r.files.empty()) {
        out.push_back("files written: none");
    } else {
        out.push_back("files written:");
        for (auto& [what, path] : r.files)
            out.push_back("  " + what + ": " + path);
    }
    return out;
}

} // namespace kestrin
