// Reading a scripted input file: each step's range, devices, pointer, UI actions, field sets and a
// recording's frame data, every fault located by its JSON pointer.
//
// Each entry of a step has its own reader in one table, so a new kind of step is one more reader and one more
// row. Errors stop the load at the entry's pointer; unknown names of keys, buttons and axes are warnings, as
// a script may well name a key that no binding reads yet.
#include "platform/input_script.h"

#include "platform/field_set.h"
#include "platform/input_bindings.h"
#include "platform/json_util.h"
#include "platform/key_names.h"

#include <cmath>
#include <limits>
#include <unordered_set>

namespace kestrin {

using jsonutil::Json;

namespace {

// Anything unknown becomes Began, so the caller has to check the name first, as ReadTouches does.
TouchPhase PhaseOf(const std::string& s) {
    if (s == "Moved") return TouchPhase::Moved;
    if (s == "Stationary") return TouchPhase::Stationary;
    if (s == "Ended") return TouchPhase::Ended;
    if (s == "Canceled") return TouchPhase::Canceled;
    return TouchPhase::Began;
}

// Serves both as the exception that stops a load and as a gathered warning. The pointer leads to
// the entry in the JSON; it is turned into a place in the file only when the message is put
// together.
struct ScriptProblem {
    std::string pointer, message;
};

// Leaves every reader at once and lands in ReadInputScript's catch. Being noreturn, it lets the
// readers use a value right after its check without an else.
[[noreturn]] void Bad(const std::string& ptr, const std::string& msg) { throw ScriptProblem{ptr, msg}; }

// Names only the kind of value, for entries of the wrong type; where the type is right but the
// value is not, the messages show the value itself.
std::string Found(const Json& v) { return ", found " + jsonutil::KindName(v); }

// What one step's readers share: the names the script may use, the warnings, and the timing entries seen.
struct StepContext {
    // The name sets and the warning list belong to ReadInputScript and are shared by the steps,
    // while the flags below start afresh for each step.
    const std::unordered_set<std::string>& keys;
    const std::unordered_set<std::string>& buttons;
    const std::unordered_set<std::string>& axes;
    std::vector<ScriptProblem>& warnings;
    // Which timing entries were present cannot be told from the values: a time of 0 is valid, and
    // "at" is stored in the same member as "from".
    bool frames = false, from = false, to = false, at = false;
};

// Negative times are refused, so a step cannot lie before the clock's zero.
double Seconds(const Json& v, const std::string& ptr) {
    if (!v.is_number()) Bad(ptr, "expected a time in seconds" + Found(v));
    double d = v.get<double>();
    if (!std::isfinite(d) || d < 0) Bad(ptr, "expected a time in seconds >= 0, found " + v.dump());
    return d;
}

std::uint64_t FrameNumber(const Json& v, const std::string& ptr) {
    // A whole number in range (2.0 counts); anything else is refused, never converted.
    std::uint64_t n = 0;
    if (!jsonutil::ToCount(v, n))
        Bad(ptr, "expected a frame number (a whole number >= 0)" +
                     (v.is_number() ? ", found " + v.dump() : Found(v)));
    return n;
}

// Tells a wrong type from a number that a float cannot hold, so the message fits the fault. The
// caller's `what` completes the sentence.
float Value(const Json& v, const std::string& ptr, const char* what) {
    if (!v.is_number()) Bad(ptr, std::string("expected ") + what + Found(v));
    float f = 0;
    if (!jsonutil::ToFloat(v, f))
        Bad(ptr, std::string("expected ") + what + " in the range of a float, found " + v.dump());
    return f;
}

// For an array the message leaves out the kind found, since then the number or the type of its
// elements is at fault.
Vector2 Pair(const Json& v, const std::string& ptr, const char* what) {
    Vector2 out(0);
    if (!jsonutil::ToVec2(v, out))
        Bad(ptr, std::string("expected ") + what + " [x, y] of two numbers" + (v.is_array() ? "" : Found(v)));
    return out;
}

std::string Text(const Json& v, const std::string& ptr, const char* what) {
    if (!v.is_string()) Bad(ptr, std::string("expected ") + what + Found(v));
    return v.get<std::string>();
}

// A name or a list of names, each with its own pointer.
std::vector<std::pair<std::string, std::string>> Names(const Json& v, const std::string& ptr,
                                                       const char* what) {
    // Each pair is a name and its pointer. A single string keeps the entry's own pointer, such as
    // /steps/2/keys, while the second name of a list gets /steps/2/keys/1. An empty list gives no
    // names.
    std::vector<std::pair<std::string, std::string>> out;
    if (v.is_string()) {
        out.emplace_back(v.get<std::string>(), ptr);
        return out;
    }
    if (!v.is_array()) Bad(ptr, std::string("expected a ") + what + " or a list of them" + Found(v));
    for (std::size_t i = 0; i < v.size(); ++i)
        out.emplace_back(Text(v[i], ptr + "/" + std::to_string(i), ("a " + std::string(what)).c_str()),
                         ptr + "/" + std::to_string(i));
    return out;
}

// Stops at the first entry that is not in the known list. Optional entries depend on this: a
// misspelt one would otherwise be passed over and leave its default in force without a word.
void Unknown(const Json& obj, const std::string& ptr, std::initializer_list<const char*> known,
             const char* what) {
    for (auto& [k, v] : obj.items()) {
        bool ok = false;
        for (const char* n : known)
            ok = ok || k == n;
        if (ok) continue;
        std::string names;
        for (const char* n : known)
            names += (names.empty() ? "" : ", ") + std::string(n);
        Bad(ptr + "/" + k, "unknown " + std::string(what) + " entry \"" + k + "\"; expected one of " + names);
        (void)v;
    }
}

using EntryReader = void (*)(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext& cx);

// Both ends belong to the range: 5 means frame 5 alone, and [5, 9] means five frames. The context
// flag is for ReadStep's checks, byFrames for playback.
void ReadFrames(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext& cx) {
    cx.frames = in.byFrames = true;
    if (v.is_array() && v.size() == 2) {
        in.firstFrame = FrameNumber(v[0], ptr + "/0");
        in.lastFrame = FrameNumber(v[1], ptr + "/1");
        if (in.lastFrame < in.firstFrame) Bad(ptr, "the last frame comes before the first");
    } else if (v.is_number()) {
        in.firstFrame = in.lastFrame = FrameNumber(v, ptr);
    } else {
        Bad(ptr, "expected a frame number or [first, last]" + Found(v));
    }
}

void ReadFrom(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext& cx) {
    cx.from = true;
    in.from = Seconds(v, ptr);
}

// The order of "from" and "to" is not checked here, as the other entry may not have been read yet;
// ReadStep does it once both are in.
void ReadTo(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext& cx) {
    cx.to = true;
    in.to = Seconds(v, ptr);
}

// Shares in.from with "from". ReadStep refuses a step with both, so neither can overwrite the
// other unnoticed, and it sets the end of the range.
void ReadAt(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext& cx) {
    cx.at = true;
    in.from = Seconds(v, ptr);
}

void ReadKeys(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext& cx) {
    for (auto& [name, p] : Names(v, ptr, "key name")) {
        if (!cx.keys.count(name))
            cx.warnings.push_back(
                {p, "unknown key name \"" + name +
                        "\": no keyboard key and no binding of input.json has it, so holding "
                        "it does nothing"});
        // An unknown name is kept after its warning, so the step plays with the names just as the
        // script gives them.
        in.state.keys.push_back(name);
    }
}

void ReadGamepadButtons(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext& cx) {
    for (auto& [name, p] : Names(v, ptr, "gamepad button name")) {
        if (!cx.buttons.count(name))
            cx.warnings.push_back({p, "unknown gamepad button \"" + name + "\": no binding reads it"});
        in.state.gamepadButtons.push_back(name);
    }
}

void ReadMouse(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    in.state.mouseDelta = Pair(v, ptr, "a mouse movement");
}

void ReadGamepad(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    if (!v.is_object()) Bad(ptr, "expected {\"axis\": value, ...}" + Found(v));
    for (auto& [k, x] : v.items()) {
        const auto& names = GamepadAxisNames();
        // Unlike key names, an unknown gamepad axis is an error: the bindings add no names to this
        // list, so it cannot be one that they define.
        if (std::find(names.begin(), names.end(), k) == names.end()) {
            std::string all;
            for (auto n : names)
                all += (all.empty() ? "" : ", ") + std::string(n);
            Bad(ptr + "/" + k, "unknown gamepad axis \"" + k + "\"; expected one of " + all);
        }
        in.state.gamepadAxes.emplace_back(k, Value(x, ptr + "/" + k, "an axis value"));
    }
}

void ReadAxes(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext& cx) {
    if (!v.is_object()) Bad(ptr, "expected {\"axis name\": value, ...}" + Found(v));
    for (auto& [k, x] : v.items()) {
        // These are the named axes of input.json, not the gamepad's own, so the check goes against
        // the bindings and only warns. The value is stored in axisOverrides either way.
        if (!cx.axes.count(k))
            cx.warnings.push_back(
                {ptr + "/" + k, "unknown axis \"" + k + "\": input.json binds no axis of that name"});
        in.state.axisOverrides.emplace_back(k, Value(x, ptr + "/" + k, "an axis value"));
    }
}

void ReadControllers(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    // Tells an empty list, which means no controllers, from a step that does not mention them;
    // playback replaces its current list only where this is set.
    in.hasControllers = true;
    in.state.controllers.clear();
    if (v.is_array() && v.empty()) return; // none connected
    for (auto& [name, p] : Names(v, ptr, "controller name"))
        in.state.controllers.push_back(name);
}

// Each entry of a touch may be missing, and the member then keeps the default that Touch gives it.
void ReadTouches(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    if (!v.is_array()) Bad(ptr, "expected a list of touches" + Found(v));
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Json& t = v[i];
        std::string tp = ptr + "/" + std::to_string(i);
        if (!t.is_object())
            Bad(tp, "expected a touch {\"id\", \"position\", \"delta\", \"phase\"}" + Found(t));
        Unknown(t, tp, {"id", "position", "delta", "phase"}, "touch");
        Touch tt;
        if (t.contains("id")) {
            if (!jsonutil::ToInt(t["id"], tt.fingerId))
                Bad(tp + "/id", "expected a finger number (a whole number in the range of an int)" +
                                    (t["id"].is_number() ? ", found " + t["id"].dump() : Found(t["id"])));
        }
        if (t.contains("position"))
            tt.position = Pair(t["position"], tp + "/position", "a position in pixels");
        if (t.contains("delta")) tt.deltaPosition = Pair(t["delta"], tp + "/delta", "a movement in pixels");
        if (t.contains("phase")) {
            std::string ph = Text(t["phase"], tp + "/phase", "a touch phase");
            // This check has to come before PhaseOf, which would turn a misspelt phase into Began.
            if (ph != "Began" && ph != "Moved" && ph != "Stationary" && ph != "Ended" && ph != "Canceled")
                Bad(tp + "/phase", "unknown touch phase \"" + ph +
                                       "\"; expected Began, Moved, Stationary, Ended or Canceled");
            tt.phase = PhaseOf(ph);
        }
        in.state.touches.push_back(tt);
    }
}

// Checks the form of each action but not whether its object exists. Playback looks the object up
// when the action is applied, first by id and then by name, and logs a warning if there is none.
void ReadUi(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    static const char* kActions[] = {"click",  "select", "deselect", "dropdown", "slider",
                                     "toggle", "text",   "submit",   "joystick", "touchField"};
    if (!v.is_array()) Bad(ptr, "expected a list of UI actions" + Found(v));
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Json& a = v[i];
        std::string ap = ptr + "/" + std::to_string(i);
        if (!a.is_object()) Bad(ap, "expected a UI action {\"action\", \"object\", ...}" + Found(a));
        Unknown(a, ap, {"action", "object", "text", "value", "direction", "drag"}, "UI action");
        ScriptedInput::Action act;
        // An action without a name is a click, so {"object": "x"} is enough for the commonest
        // case.
        act.kind = a.contains("action") ? Text(a["action"], ap + "/action", "an action name") : "click";
        bool known = false;
        std::string all;
        // One pass both looks for the name and collects the list that the error message shows.
        for (const char* k : kActions) {
            known = known || act.kind == k;
            all += (all.empty() ? "" : ", ") + std::string(k);
        }
        if (!known) Bad(ap + "/action", "unknown UI action \"" + act.kind + "\"; expected one of " + all);
        if (!a.contains("object")) Bad(ap, "a UI action names its \"object\" (an object id)");
        act.object = Text(a["object"], ap + "/object", "an object id");
        if (a.contains("text")) act.text = Text(a["text"], ap + "/text", "a text");
        if (a.contains("value")) act.value = Value(a["value"], ap + "/value", "a number");
        if (a.contains("direction")) act.vec = Pair(a["direction"], ap + "/direction", "a direction");
        // Shares the vector with "direction"; if a script gives both, the drag is read last and
        // wins.
        if (a.contains("drag")) act.vec = Pair(a["drag"], ap + "/drag", "a drag");
        in.actions.push_back(std::move(act));
    }
}

// A tap or a one-finger drag at pixel positions of the screen (origin top left), timed by "at" or
// "from"/"to".
void ReadTap(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    in.pointer.on = true;
    // With equal ends the finger does not move. Timed by "at", the step also has no length:
    // PointerStep puts the finger down in the first frame at or past that time and lifts it in the
    // frame after.
    in.pointer.start = in.pointer.end = Pair(v, ptr, "a tap position");
}

void ReadDrag(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    // The "from" and "to" in here are positions on the screen; the drag's times are the step's own
    // entries of the same names, one level up.
    if (!v.is_object() || !v.contains("from") || !v.contains("to"))
        Bad(ptr, "expected {\"from\": [x, y], \"to\": [x, y]}" + (v.is_object() ? std::string() : Found(v)));
    Unknown(v, ptr, {"from", "to"}, "drag");
    in.pointer.on = true;
    in.pointer.start = Pair(v["from"], ptr + "/from", "a drag start");
    in.pointer.end = Pair(v["to"], ptr + "/to", "a drag end");
}

// A described field of a component set at the step's start. The class and the field are known before any
// scene is, so a misspelt one stops the load at its place; the object and the value are looked at when the
// set is made, in the scene of that moment.
void ReadOneSet(const Json& v, const std::string& ptr, ScriptedInput& in) {
    if (!v.is_object())
        Bad(ptr,
            "expected {\"object\": id, \"component\": type, \"field\": name, \"value\": ...}" + Found(v));
    Unknown(v, ptr, {"object", "component", "field", "value"}, "set");
    // All four entries are required, and the first one missing in this order is the one reported.
    for (const char* k : {"object", "component", "field", "value"})
        if (!v.contains(k)) Bad(ptr, std::string("a set names its \"") + k + "\"");
    ScriptedInput::FieldSet fs;
    fs.object = Text(v["object"], ptr + "/object", "an object id or name");
    fs.component = Text(v["component"], ptr + "/component", "a component type");
    fs.field = Text(v["field"], ptr + "/field", "a field name");
    // The lookup goes through the component registry, so a component type has to be registered
    // before a script that names it is read.
    const ClassDesc* desc = ComponentRegistry::Get().Find(fs.component);
    if (!desc) Bad(ptr + "/component", "unknown component type \"" + fs.component + "\"");
    std::string err;
    if (!FindFieldType(*desc, fs.field, &err)) Bad(ptr + "/field", err);
    // Kept as JSON text, because the value is only converted when playback sets the field. A
    // recorder parses the same text again to write it out.
    fs.value = v["value"].dump();
    // For now just the pointer; ReadInputScript puts the place in the file before it once all
    // steps are read.
    fs.where = ptr;
    in.sets.push_back(std::move(fs));
}

void ReadSet(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    // A single set may stand without a list, and its pointer then has no index.
    if (!v.is_array()) return ReadOneSet(v, ptr, in);
    for (std::size_t i = 0; i < v.size(); ++i)
        ReadOneSet(v[i], ptr + "/" + std::to_string(i), in);
}

// The typed text and the wheel of a frame, as a recording holds them.
void ReadText(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    in.state.text = Text(v, ptr, "typed text");
}

void ReadWheel(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    in.state.wheel = Value(v, ptr, "a wheel movement");
}

// One duration per frame of the step's range, in seconds, as the recorded run's clock gave them.
void ReadFrameTimes(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    // The number of durations is not compared with the range here, because "frames" may come later
    // in the step; ReadStep does that.
    if (!v.is_array()) Bad(ptr, "expected a list of frame durations in seconds" + Found(v));
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::string at = ptr + "/" + std::to_string(i);
        float d = Value(v[i], at, "a frame duration in seconds");
        // Written as a negated range so that a NaN, which fails every comparison, is refused too.
        // The check for a load's progress has the same form.
        if (!(d >= 0 && d <= 3600))
            Bad(at, "expected a frame duration from 0 to 3600 s, found " + v[i].dump());
        in.frameTimes.push_back(d);
    }
}

void ReadWindow(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    if (!v.is_object()) Bad(ptr, "expected {\"quit\": true, \"size\": [w, h], ...}" + Found(v));
    Unknown(v, ptr,
            {"quit", "size", "focusLost", "focusGained", "enterBackground", "enterForeground", "lowMemory"},
            "window");
    auto& w = in.window;
    // Set even if the object is empty: the entry's presence alone makes this a step with window
    // data, which must be timed by frames.
    w.on = true;
    // Pairs each name with the member it fills. A new flag needs a row here and its name in the
    // list above, or it is refused as unknown before this table is reached.
    const std::pair<const char*, bool*> flags[] = {{"quit", &w.quit},
                                                   {"focusLost", &w.focusLost},
                                                   {"focusGained", &w.focusGained},
                                                   {"enterBackground", &w.enterBackground},
                                                   {"enterForeground", &w.enterForeground},
                                                   {"lowMemory", &w.lowMemory}};
    for (auto& [name, flag] : flags) {
        if (!v.contains(name)) continue;
        if (!v[name].is_boolean()) Bad(ptr + "/" + name, "expected true or false" + Found(v[name]));
        *flag = v[name].get<bool>();
    }
    // Without a size the width keeps its default, and playback takes only a width above 0 as a
    // resize.
    if (v.contains("size")) {
        const Json& s = v["size"];
        long wh[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            std::uint64_t n = 0;
            // The order of the tests matters: an element is looked at only once the value is known
            // to be an array of two. The upper bound is applied before the number is narrowed, so
            // the casts below cannot lose anything.
            if (!s.is_array() || s.size() != 2 || !jsonutil::ToCount(s[i], n) || n < 1 || n > 16384)
                Bad(ptr + "/size", "expected a screen size [width, height] in pixels from 1 to 16384");
            wh[i] = static_cast<long>(n);
        }
        w.width = static_cast<int>(wh[0]);
        w.height = static_cast<int>(wh[1]);
    }
}

void ReadLoads(const Json& v, const std::string& ptr, ScriptedInput& in, StepContext&) {
    if (!v.is_array()) Bad(ptr, "expected a list of background load states" + Found(v));
    // An empty list is valid and differs from no entry at all, which the list itself could not
    // show.
    in.hasLoads = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::string at = ptr + "/" + std::to_string(i);
        float p = Value(v[i], at, "a load's progress");
        if (!(p >= 0 && p <= 1))
            Bad(at, "expected a load's progress from 0 to 1 (1: built), found " + v[i].dump());
        in.loads.push_back(p);
    }
}

struct StepEntry {
    const char* name;
    EntryReader read;
};

// The table is both the dispatch and the list of names shown for an unknown entry. A new entry
// that is frame data rather than something to play also has to be named in ReadStep's test for
// recordingOnly.
const StepEntry kStepEntries[] = {
    {"frames", ReadFrames},   {"from", ReadFrom},
    {"to", ReadTo},           {"at", ReadAt},
    {"keys", ReadKeys},       {"gamepadButtons", ReadGamepadButtons},
    {"mouse", ReadMouse},     {"gamepad", ReadGamepad},
    {"axes", ReadAxes},       {"controllers", ReadControllers},
    {"touches", ReadTouches}, {"ui", ReadUi},
    {"tap", ReadTap},         {"drag", ReadDrag},
    {"set", ReadSet},         {"text", ReadText},
    {"wheel", ReadWheel},     {"frameTimes", ReadFrameTimes},
    {"window", ReadWindow},   {"loads", ReadLoads},
};

// One step: every entry through its reader, then the timing entries checked against each other.
ScriptedInput ReadStep(const Json& s, const std::string& ptr, StepContext& cx) {
    // The context passed in must be fresh, since its flags are only ever set, never cleared, while
    // a step is read.
    if (!s.is_object()) Bad(ptr, "expected a step object {\"from\", \"to\", \"keys\", ...}" + Found(s));
    ScriptedInput in;
    in.recordingOnly = true;
    for (auto& [k, v] : s.items()) {
        // Any entry beyond these four makes it a step to play. A step of "frames" and "frameTimes"
        // stays recordingOnly, so playback files its durations by frame and does not go through it
        // each frame; adding "keys" to it changes that.
        if (k != "frames" && k != "frameTimes" && k != "window" && k != "loads") in.recordingOnly = false;
        const StepEntry* e = nullptr;
        for (auto& x : kStepEntries)
            if (k == x.name) e = &x;
        if (!e) {
            std::string names;
            for (auto& x : kStepEntries)
                names += (names.empty() ? "" : ", ") + std::string(x.name);
            Bad(ptr + "/" + k, "unknown step entry \"" + k + "\"; expected one of " + names);
        }
        e->read(v, ptr + "/" + k, in, cx);
    }
    // These checks wait until the loop is done because the entries may come in any order.
    if (cx.frames && (cx.from || cx.to || cx.at))
        Bad(ptr + "/frames",
            "a step is timed by \"frames\" or by seconds (\"at\", \"from\", \"to\"), not both");
    if (cx.at && (cx.from || cx.to)) Bad(ptr + "/at", "a step has \"at\" or \"from\"/\"to\", not both");
    // PointerStep works from the clock alone, comparing the time with from and to, which a step
    // timed by frames does not set.
    if (in.pointer.on && cx.frames)
        Bad(ptr + "/frames", "taps and drags are timed by \"at\" or \"from\", not by frames");
    // Playback files all three by the step's first frame, so they mean nothing without one.
    bool frameData = !in.frameTimes.empty() || in.window.on || in.hasLoads;
    if (frameData && !cx.frames)
        Bad(ptr, "\"frameTimes\", \"window\" and \"loads\" belong to steps timed by \"frames\"");
    // The range is inclusive: [100, 159] needs 159 - 100 + 1 = 60 durations. Playback finds a
    // frame's duration by its distance from the first frame, so a short list would leave frames
    // without one.
    if (!in.frameTimes.empty() && in.frameTimes.size() != in.lastFrame - in.firstFrame + 1)
        Bad(ptr + "/frameTimes", "expected one duration per frame of the range (" +
                                     std::to_string(in.lastFrame - in.firstFrame + 1) + "), found " +
                                     std::to_string(in.frameTimes.size()));
    if (!cx.frames) {
        // A moment, not a range: it fires in the first frame whose time reaches it, whatever the frame time.
        in.once = cx.at || (cx.from && !cx.to);
        // "at": 2, or "from": 2 alone, gives a moment with both ends at 2. "from": 2 with "to": 5
        // is a range that holds 2 but not 5. A step without any timing gets a range of a
        // microsecond from its default start.
        if (in.once)
            in.to = in.from;
        else if (!cx.to)
            in.to = in.from + 1e-6;
        if (in.to < in.from) Bad(ptr + "/to", "\"to\" comes before \"from\"");
    }
    return in;
}

} // namespace

// Reads the whole script or nothing: the first error ends it with a message and no steps. Warnings
// do not stop it and are handed over only if the load succeeds.
std::optional<std::vector<ScriptedInput>> ReadInputScript(const std::string& path,
                                                          const InputBindings& bindings, std::string* error,
                                                          std::vector<std::string>* warnings) {
    // The raw text is kept beside the parsed JSON, because places in the file are worked out from
    // it later.
    std::string text;
    std::string err;
    auto parsed = jsonutil::ReadFile(path, &err, &text);
    if (!parsed) {
        if (error) *error = err;
        return std::nullopt;
    }
    const Json& j = *parsed;
    // The names a script may hold: every keyboard key, and whatever the bindings name besides.
    std::unordered_set<std::string> keys, buttons, axes;
    for (auto k : KeyboardKeyNames())
        keys.emplace(k);
    for (auto k : GamepadButtonNames())
        buttons.emplace(k);
    // A binding may use names beyond the built-in lists, and a script that holds one of those
    // should not be warned about it.
    for (auto& a : bindings.axes()) {
        axes.insert(a.name);
        keys.insert(a.positive.begin(), a.positive.end());
        keys.insert(a.negative.begin(), a.negative.end());
    }
    for (auto& b : bindings.buttons()) {
        keys.insert(b.keys.begin(), b.keys.end());
        buttons.insert(b.gamepadButtons.begin(), b.gamepadButtons.end());
    }
    std::vector<ScriptProblem> problems;
    std::vector<ScriptedInput> steps;
    try {
        const Json* list = nullptr;
        // The prefix of every pointer. With {"steps": [...]} the first step is /steps/0; where the
        // file is a bare array the prefix is empty and the same step is /0.
        std::string base = "/steps";
        if (j.is_array()) {
            list = &j;
            base = "";
        } else if (j.is_object()) {
            Unknown(j, "", {"steps"}, "script");
            if (!j.contains("steps")) Bad("", "expected {\"steps\": [...]}");
            list = &j["steps"];
        } else {
            Bad("", "expected {\"steps\": [...]}" + Found(j));
        }
        if (!list->is_array()) Bad(base, "expected an array of input steps" + Found(*list));
        for (std::size_t i = 0; i < list->size(); ++i) {
            // Made anew for each step, so that the timing entries of one step are not held against
            // the next.
            StepContext cx{keys, buttons, axes, problems};
            steps.push_back(ReadStep((*list)[i], base + "/" + std::to_string(i), cx));
        }
    } catch (const ScriptProblem& p) {
        // There is only one place to find here, so it is looked up directly. An empty pointer
        // means the whole document and is shown as "/".
        if (error)
            *error = jsonutil::Located(path, text, p.pointer) + ": " + (p.pointer.empty() ? "/" : p.pointer) +
                     ": " + p.message;
        return std::nullopt;
    }
    // One locator for the whole script: a step may hold thousands of sets.
    jsonutil::TextLocator locator(text);
    // Done whether or not the caller wants warnings, as playback begins its messages about a set
    // with this text, long after the file's text is gone.
    for (auto& s : steps)
        for (auto& fs : s.sets)
            fs.where = locator.Located(path, fs.where) + ": " + fs.where;
    // Without a list to fill, the warnings are dropped and the steps still count as read.
    if (warnings)
        for (auto& p : problems)
            warnings->push_back(locator.Located(path, p.pointer) + ": " + p.pointer + ": " + p.message);
    return steps;
}

} // namespace kestrin
