/*
 * Drives a decontamination chamber through scripted entries, exits and pauses, and compares the
 * ordered log of its sounds, particles, doors and extra objects with written-out timelines.
 * LoadChamber builds the scene as JSON and clears the events of loading. Run then applies the cues
 * frame by frame and turns the world's events into lines such as "2.0 shown x1"; it moves bodies
 * the scene defines, so LoadChamber has to come first. The expected timelines are put together
 * from shared event lists with Join and At. Separate tests cover the stage numbers and the
 * handling of empty slots.
 */
#include "platform/audio.h"
#include "scripting/descontaminator.h"
#include "scripting_world.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <set>

namespace kestrin::testing {
namespace {

using Json = nlohmann::json;
using Actions = Descontaminator::Actions;
using Extras = Descontaminator::InterDesactivationExtras;

TEST(DescontaminatorStages, KeepTheNumbersStoredLevelDataUses) {
    // Entry and start step stand in opposite order in the two tables.
    const std::pair<Actions, int> actions[] = {{Actions::InTriggerEntry, 0},
                                               {Actions::SatartProcess, 1},
                                               {Actions::Finalization, 2},
                                               {Actions::InOpenDoor, 3}};
    const std::pair<Extras, int> extras[] = {
        {Extras::OnStart, 0}, {Extras::OnTrigger, 1}, {Extras::OnFinalize, 2}, {Extras::OnOpenDoor, 3}};
    // The spelling is part of the expected data: JSON settings select a stage by these strings, as
    // stages() does further down, so renaming an entry breaks settings that use it.
    const char* actionNames[] = {"InTriggerEntry", "SatartProcess", "Finalization", "InOpenDoor"};
    const char* extraNames[] = {"OnStart", "OnTrigger", "OnFinalize", "OnOpenDoor"};
    auto& at = EnumTableOf<Actions>();
    auto& et = EnumTableOf<Extras>();
    // The sizes are asserted rather than expected because the loop below indexes both tables up to
    // 3.
    ASSERT_EQ(at.size(), 4u);
    ASSERT_EQ(et.size(), 4u);
    // Position, name and number have to agree: at[1] must be "SatartProcess" with value 1, so
    // reordering a table fails here even if the enum keeps its values.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(static_cast<int>(actions[i].first), actions[i].second);
        EXPECT_EQ(static_cast<int>(extras[i].first), extras[i].second);
        EXPECT_STREQ(at[i].name, actionNames[i]);
        EXPECT_EQ(at[i].value, i);
        EXPECT_STREQ(et[i].name, extraNames[i]);
        EXPECT_EQ(et[i].value, i);
    }
    // LoadChamber's base settings name neither field, so timeline cases without stages of their
    // own rest on these defaults: extras shown at the start step and hidden when the doors open.
    Descontaminator d;
    EXPECT_EQ(d.Acciones, Actions::SatartProcess);
    EXPECT_EQ(d.DesactivationExtras, Extras::OnOpenDoor);
}

// One scripted action at a time in seconds. The kind decides which of the last two fields Run
// reads, and the cases fill them by position, so the field order matters.
struct Cue {
    float at;
    enum Kind { Enter, Leave, Pause } kind;
    std::string body;  // Enter, Leave
    float seconds = 0; // Pause
};

// One row of the parameterized test. The expected lines are compared in order, so they also fix
// the sequence of events within a single frame.
struct TimelineCase {
    const char* name; // a test name
    Json fields;      // merged over the chamber's base settings
    bool extrasActive;
    std::vector<Cue> cues;
    std::vector<std::string> expected; // "<seconds after the first entry, real time> <event>"
};

class DescontaminatorTest : public ScriptingTest {
  protected:
    // This is the chamber's own position, the centre of its trigger box.
    const Vector3 inside_{0, 1, 0};

    // Builds the scene with both extras active or inactive at the outset. Text in extraObjects is
    // pasted into the middle of the object list, so it has to begin with a comma and end without
    // one.
    void LoadChamber(const Json& fields, bool extrasActive, const std::string& extraObjects = "") {
        Json c = Json::parse(R"({"type": "Descontaminator",
            "Voice": {"object": "voice", "component": "AudioSource"},
            "CleanAudio": {"object": "clean", "component": "AudioSource"},
            "Particles": [{"object": "p1", "component": "ParticleSystem"}, {"object": "p2", "component": "ParticleSystem"}],
            "TimeToStart": 2, "TimeToFinalize": 8, "TimeToOpenDoors": 10,
            "DoorsAnimation": [{"object": "d1", "component": "ClipPlayer"}, {"object": "d2", "component": "ClipPlayer"}],
            "AudioExtraWhenFinalize": [{"object": "extra", "component": "AudioSource"}],
            "Extras": [{"object": "x1"}, {"object": "x2"}]})");
        // A merge patch replaces arrays whole. An empty "Particles" therefore removes both
        // systems, and null entries inside a given array reach the loader as empty slots, while a
        // null directly under a key would delete that key.
        c.merge_patch(fields);
        // With playOnAwake off, a source sounds only when something plays it. "clean" loops, so it
        // is still sounding when the finalization comes to stop it; the other two play through
        // once.
        auto source = [](const char* id, const char* clip, bool loop) {
            return std::string(R"({"id": ")") + id + R"(", "name": ")" + id +
                   R"(", "components": [{"type": "AudioSource", "playOnAwake": false, "loop": )" +
                   (loop ? "true" : "false") + R"(, "clip": "scripting/)" + clip + R"("}]})";
        };
        auto door = [](const char* id) {
            return std::string(R"({"id": ")") + id + R"(", "name": ")" + id +
                   R"(", "components": [{"type": "ClipPlayer", "clips": [{"name": "Open", "length": 1}, {"name": "Close", "length": 1}]}]})";
        };
        std::string ex = extrasActive ? "true" : "false";
        Load(BodyJson("player", "Player", {0, 1, -10}) + "," + BodyJson("visitor", "Untagged", {6, 1, -10}) +
             "," + source("voice", "decon_voice.wav", false) + "," +
             source("clean", "decon_spray.wav", true) + "," + source("extra", "alarm_clear.wav", false) +
             "," +
             R"({"id": "p1", "name": "p1", "components": [{"type": "ParticleSystem"}]},
                {"id": "p2", "name": "p2", "components": [{"type": "ParticleSystem"}]},)" +
             door("d1") + "," + door("d2") + "," + PlainJson("x1", extrasActive) + "," +
             PlainJson("x2", extrasActive) + extraObjects +
             R"(, {"id": "chamber", "name": "chamber", "position": [0, 1, 0], "components": [
                 {"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]}, )" +
             c.dump() + "]}");
        // Two frames let the scene settle, and clearing the events afterwards keeps loading out of
        // the log that Run reads.
        w.Step(2);
        w.ClearEvents();
    }

    // Steps through the cues and returns what the chamber's objects did, timed in real seconds from the first
    // cue's frame.
    std::vector<std::string> Run(const std::vector<Cue>& cues, float seconds) {
        // Events of other objects are dropped, among them those of the moved bodies and of the
        // extra door d3, which its test counts separately.
        static const std::set<std::string> objects = {"voice", "clean", "p1", "p2", "d1",
                                                      "d2",    "extra", "x1", "x2"};
        static const std::set<std::string> kinds = {"sound", "sound_stopped", "particles",
                                                    "clip",  "shown",         "hidden"};
        // The first Step below runs as the frame after the current count, so what happens in it is
        // timed 0.0.
        std::uint64_t first = w.engine().frameCount() + 1;
        int frames = static_cast<int>(std::lround(seconds * 60));
        // The end frame is included: 14 seconds gives frames 0 to 840. Cues are applied before the
        // Step of their frame, so an entry at 0 can already have effects at 0.0.
        for (int f = 0; f <= frames; ++f) {
            for (auto& c : cues) {
                if (std::lround(c.at * 60) == f) {
                    // The player goes to the centre and another body to a place beside it. The box
                    // reaches 2 units from its centre in x and z, so 1.2 is still inside.
                    if (c.kind == Cue::Enter)
                        MoveTo(c.body, c.body == "player" ? inside_ : Vector3(1.2f, 1, 1.2f));
                    if (c.kind == Cue::Leave) MoveTo(c.body, {0, 1, -10});
                    if (c.kind == Cue::Pause) w.engine().SetTimeScale(0);
                }
                // A pause ends by frame count, not by game time, which stands still meanwhile: a
                // pause at 4 for 3 seconds sets scale 0 at frame 240 and scale 1 at frame 420.
                if (c.kind == Cue::Pause && std::lround((c.at + c.seconds) * 60) == f)
                    w.engine().SetTimeScale(1);
            }
            w.Step();
        }
        std::vector<std::string> out;
        for (auto& e : w.events()) {
            std::string obj = e.Get("object");
            if (!objects.count(obj) || !kinds.count(e.kind)) continue;
            char t[32];
            // One decimal absorbs small frame offsets: an event two frames early or late is 0.033
            // seconds off and still prints as 2.0. Three frames late would print 2.1 or 2.0,
            // depending on rounding.
            std::snprintf(t, sizeof t, "%.1f", static_cast<double>(e.frame - first) / 60.0);
            std::string line = std::string(t) + " " + e.kind + " " + obj;
            if (e.kind == "clip") line += " " + e.Get("clip");
            if (e.kind == "particles") line += " " + e.Get("state");
            out.push_back(line);
        }
        return out;
    }
};

// The two sounds are played once per particle system, just before that system starts, which is why
// they appear twice here and not at all when the particle list is empty.
const std::vector<std::string> kStart = {"2.0 sound clean", "2.0 sound voice", "2.0 particles p1 playing",
                                         "2.0 sound clean", "2.0 sound voice", "2.0 particles p2 playing",
                                         "2.0 shown x1",    "2.0 shown x2"};

// Puts the parts one after another without sorting, so callers have to pass them in order of time.
std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Takes the list by value, so the shared constants keep their lines without a time and can be used
// again at another one.
std::vector<std::string> At(const char* t, std::vector<std::string> events) {
    for (auto& e : events)
        e = std::string(t) + " " + e;
    return events;
}

// The stop of "clean" falls between the two systems and is logged once, since a source that is
// already silent logs no further stop.
const std::vector<std::string> kFinalize = {"particles p1 stopped", "sound_stopped clean",
                                            "particles p2 stopped"};
const std::vector<std::string> kOpen = {"clip d1 Open", "clip d2 Open", "sound extra"};
const std::vector<std::string> kHide = {"hidden x1", "hidden x2"};
const std::vector<std::string> kShow = {"shown x1", "shown x2"};

std::vector<TimelineCase> TimelineCases() {
    const Json none = Json::object();
    // With the particle list emptied, neither sounds nor particles are logged at the start and
    // finalization steps, which leaves the extras' stages easy to read.
    auto stages = [](const char* a, const char* d) {
        return Json{{"Particles", Json::array()}, {"Acciones", a}, {"DesactivationExtras", d}};
    };
    // Steps that change nothing leave no line. In the case of two bodies the second start at 3.0
    // repeats the sounds but not the particles or the extras, the second finalization at 9.0 is
    // silent, and the doors open again at 11.0. Where showing and hiding share a stage, showing
    // comes first.
    return {
        {"PlayerStays",
         none,
         false,
         {{0, Cue::Enter, "player"}},
         Join({kStart, At("8.0", kFinalize), At("10.0", kOpen), At("10.0", kHide)})},
        // Doors close and the extras hide at the leave; the waiting steps still run, "Open" included.
        {"PlayerLeavesAtFive",
         none,
         false,
         {{0, Cue::Enter, "player"}, {5, Cue::Leave, "player"}},
         Join({kStart, At("5.0", {"clip d1 Close", "clip d2 Close"}), At("5.0", kHide), At("8.0", kFinalize),
               At("10.0", kOpen)})},
        // Every step twice; the second finalization stops what is already stopped and shows nothing.
        {"TwoBodiesOneSecondApart",
         none,
         false,
         {{0, Cue::Enter, "player"}, {1, Cue::Enter, "visitor"}},
         Join({kStart, At("3.0", {"sound clean", "sound voice", "sound clean", "sound voice"}),
               At("8.0", kFinalize), At("10.0", kOpen), At("10.0", kHide), At("11.0", kOpen)})},
        {"PauseOfThreeSecondsMovesTheRest",
         none,
         false,
         {{0, Cue::Enter, "player"}, {4, Cue::Pause, "", 3}},
         Join({kStart, At("11.0", kFinalize), At("13.0", kOpen), At("13.0", kHide)})},
        {"NoParticlesNoSoundAtStart",
         Json{{"Particles", Json::array()}},
         false,
         {{0, Cue::Enter, "player"}},
         Join({At("2.0", kShow), At("10.0", kOpen), At("10.0", kHide)})},
        {"ShownAndHiddenAtTheEntry",
         stages("InTriggerEntry", "OnTrigger"),
         false,
         {{0, Cue::Enter, "player"}},
         Join({At("0.0", kShow), At("0.0", kHide), At("10.0", kOpen)})},
        {"HiddenAtStartShownAtDoor",
         stages("InOpenDoor", "OnStart"),
         true,
         {{0, Cue::Enter, "player"}},
         Join({At("2.0", kHide), At("10.0", kOpen), At("10.0", kShow)})},
        {"OneStageForBothEndsHidden",
         stages("Finalization", "OnFinalize"),
         false,
         {{0, Cue::Enter, "player"}},
         Join({At("8.0", kShow), At("8.0", kHide), At("10.0", kOpen)})},
    };
}

// Googletest finds this by the argument's namespace and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const TimelineCase& c, std::ostream* os) { *os << c.name; }

// The leading colons matter: inside this namespace a plain testing would mean kestrin::testing,
// not googletest.
class DescontaminatorTimeline : public DescontaminatorTest,
                                public ::testing::WithParamInterface<TimelineCase> {};

TEST_P(DescontaminatorTimeline, StepsRunTimedFromEachEntry) {
    const TimelineCase& c = GetParam();
    LoadChamber(c.fields, c.extrasActive);
    // Fourteen seconds reach past the latest expected line, the door step at 13.0 after the pause.
    // Comparing whole lists makes an extra event fail as surely as a missing one.
    EXPECT_EQ(Run(c.cues, 14), c.expected);
}

// Googletest accepts only letters, digits and underscores in these names and requires them to be
// unique, so a new case must keep to that.
INSTANTIATE_TEST_SUITE_P(Chamber, DescontaminatorTimeline, ::testing::ValuesIn(TimelineCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DescontaminatorTest, EmptySlotsAndMissingClipsAreSkippedQuietly) {
    LoadChamber(
        {{"Particles", Json::parse(R"([null, {"object": "p1", "component": "ParticleSystem"}])")},
         {"DoorsAnimation", Json::parse(R"([null, {"object": "d1", "component": "ClipPlayer"},
                                                    {"object": "d3", "component": "ClipPlayer"}])")},
         {"Extras", Json::parse(R"([{"object": "x1"}, null])")}},
        false,
        R"(, {"id": "d3", "name": "d3", "components": [{"type": "ClipPlayer", "clips": [{"name": "Open"}]}]})");
    // This is a copy taken before the run, so the last check can tell whether playing added
    // warnings.
    std::vector<std::string> loadWarnings = w.engine().warnings();
    auto warned = [&](const std::string& what) {
        for (auto& m : loadWarnings)
            if (m.find(what) != std::string::npos) return true;
        return false;
    };
    // Slots are numbered from 0 with empty ones counted, so d3 in third place is reported as index
    // 2.
    EXPECT_TRUE(warned("Descontaminator.Particles[0]"));
    EXPECT_TRUE(warned("Descontaminator.DoorsAnimation[2]: no clip \"Close\""));
    EXPECT_TRUE(warned("Descontaminator.Extras[1]"));

    auto got = Run({{0, Cue::Enter, "player"}, {11, Cue::Leave, "player"}}, 12);
    // One pair of sounds for two particle slots: the empty slot brings no sounds of its own.
    EXPECT_EQ(got, (std::vector<std::string>{"2.0 sound clean", "2.0 sound voice", "2.0 particles p1 playing",
                                             "2.0 shown x1", "8.0 particles p1 stopped",
                                             "8.0 sound_stopped clean", "10.0 clip d1 Open",
                                             "10.0 sound extra", "10.0 hidden x1", "11.0 clip d1 Close"}));
    // d3 opened but has no "Close": it stays open, and nothing is logged while playing.
    EXPECT_EQ(CountFor("clip", "d3"), 1u);
    EXPECT_EQ(w.engine().warnings().size(), loadWarnings.size());
}

} // namespace
} // namespace kestrin::testing
