// Per-frame cost of the character components: 50 civilians, 5 pursuing and 5 standard enemies on one floor.
// "Gameplay" runs only the components' per-frame steps (their ray casts and tag searches included); "Frame"
// is the whole engine frame with physics, navigation and the piling waits of the standard enemies.
#include "characters/enemy_ai.h"
#include "characters/npc_footstep_system.h"
#include "characters/npc_standard_enemy.h"
#include "characters/register.h"
#include "characters/thir_character_ai.h"
#include "platform/audio.h"
#include "platform/engine.h"
#include "player/mouse_look.h"
#include "player/player_controller.h"
#include "support/world.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kestrin;

namespace {

// Gives a JSON position at floor height: P(-25, 8.5) returns "[-25, 0, 8.5]".
std::string P(float x, float z) {
    char b[64];
    std::snprintf(b, sizeof b, "[%g, 0, %g]", x, z);
    return b;
}

// The JSON of a footstep component that points back, by id, at the Animator and AudioSource of its
// own object, so the caller must give that object both. The key differs by caller: "Walk" for
// civilians, "Speed" for the EnemyAi objects. "Concrete" matches the floor's tag in Level.
std::string Steps(const std::string& id, const char* key) {
    return R"({"type": "NpcFootStepSystem", "anim": {"object": ")" + id + R"(", "component": "Animator"},
        "keyAdvanceAnim": ")" +
           key + R"(", "offset": [0, 0.5, 0], "groundDistance": 1.5,
        "source": {"object": ")" +
           id + R"(", "component": "AudioSource"}, "Concrete": "footsteps/concrete.json"})";
}

// Builds the level as JSON text, one string per object, 91 in all: floor, player, 24 path points,
// 50 civilians, 5 enemies, and 5 standard enemies with an eye each.
std::string Level() {
    std::vector<std::string> o;
    // One unit thick and centred at -0.5, so its top lies at y = 0, where P places things. It
    // reaches 30 units each way, past the outermost points at 25.
    o.push_back(
        R"({"id": "floor", "name": "Floor", "tag": "Concrete", "static": true, "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "size": [60, 1, 60]}]})");
    o.push_back(R"({"id": "player", "name": "Player", "tag": "Player", "position": [0, 1, 0],
        "components": [{"type": "CharacterBody", "radius": 0.4, "height": 1.8}]})");
    for (int i = 0; i < 12; ++i) {
        // A grid of 4 by 3 from -25 to 25. The row and column are whole numbers, but the float
        // factor comes first, so the last division keeps its fraction: i = 5 gives x = -8.33, z =
        // 0.
        o.push_back(R"({"id": "wp)" + std::to_string(i) + R"(", "name": "wp", "tag": "NPC", "position": )" +
                    P(-25 + 50.0f * (i % 4) / 3, -25 + 50.0f * (i / 4) / 2) + R"(, "components": []})");
        // Also 4 by 3, but filled along z first and drawn in to 22, so no point falls on one of
        // the other grid: i = 5 gives x = -7.33, z = 22.
        o.push_back(R"({"id": "pp)" + std::to_string(i) +
                    R"(", "name": "pp", "tag": "PeoplePath", "position": )" +
                    P(-22 + 44.0f * (i / 3) / 3, -22 + 44.0f * (i % 3) / 2) + R"(, "components": []})");
    }
    // Rows of nine, 6 units apart, with 8 between rows; the last one, i = 49, stands at x = 0, z =
    // 16.
    for (int i = 0; i < 50; ++i) {
        std::string id = "civ" + std::to_string(i);
        o.push_back(R"({"id": ")" + id +
                    R"(", "name": "Civilian", "tag": "Character", "layer": 2, "position": )" +
                    P(-24 + 6.0f * (i % 9), -24 + 8.0f * (i / 9)) + R"(, "components": [
            {"type": "NavAgent", "radius": 0.4, "acceleration": 20},
            {"type": "Animator", "controller": "controllers/civilian.json"},
            {"type": "AudioSource", "playOnAwake": false}, )" +
                    Steps(id, "Walk") + R"(,
            {"type": "ThirCharacterAI", "npcMode": "Patrol", "Anim": {"object": ")" +
                    id + R"(", "component": "Animator"}, "Agent": {"object": ")" + id +
                    R"(", "component": "NavAgent"}}]})");
    }
    for (int i = 0; i < 5; ++i) {
        std::string id = "enemy" + std::to_string(i);
        o.push_back(R"({"id": ")" + id + R"(", "name": "Enemy", "tag": "Monster", "layer": 2, "position": )" +
                    P(-20 + 10.0f * i, 20) + R"(, "components": [
            {"type": "NavAgent", "radius": 0.4, "acceleration": 20, "stoppingDistance": 0.5},
            {"type": "Animator", "controller": "controllers/enemy.json"},
            {"type": "AudioSource", "playOnAwake": false}, )" +
                    Steps(id, "Speed") + R"(, {"type": "EnemyAi", "npcMode": "Patrol"}]})");
    }
    // These carry no footstep component. Their patrol tag "NPC" is the one on the "wp" points,
    // while civilians are tagged "Character" and so are not patrol goals.
    for (int i = 0; i < 5; ++i) {
        std::string id = "std" + std::to_string(i);
        o.push_back(R"({"id": ")" + id +
                    R"(", "name": "Standard", "tag": "Monster", "layer": 2, "position": )" +
                    P(-12 + 6.0f * i, -10) + R"(, "components": [
            {"type": "NavAgent", "radius": 0.4, "acceleration": 20},
            {"type": "Animator", "controller": "controllers/standard_enemy.json"},
            {"type": "AudioSource", "playOnAwake": false},
            {"type": "NpcStandardEnemy", "m_Resources": {"Anim": {"object": ")" +
                    id + R"(", "component": "Animator"}, "Agent": {"object": ")" + id +
                    R"(", "component": "NavAgent"},
                "Eye": {"object": ")" +
                    id + R"(_eye"}, "AudioHit": {"object": ")" + id + R"(", "component": "AudioSource"}},
             "m_MachinePatrol": {"TagToPatrol": "NPC", "PatrolWalkID": "PatrolWalk"}}]})");
        // The eye is an object of its own, parented at 1.7 above its owner. Its id must stay the
        // owner's id plus "_eye", as the m_Resources entry above refers to it by that name.
        o.push_back(R"({"id": ")" + id + R"(_eye", "name": "Eye", "parent": ")" + id +
                    R"(", "position": [0, 1.7, 0], "components": []})");
    }
    std::string s = "{\"objects\": [";
    // The separator goes before each object but the first, since JSON allows no trailing comma.
    for (std::size_t i = 0; i < o.size(); ++i)
        s += (i ? ",\n" : "\n") + o[i];
    return s + "]}";
}

// A loaded, warmed-up level with the components to time. The pointers in gameplay are borrowed
// from objects that the world owns, so they must not be used after w is gone.
struct Scene {
    testing::World w;
    std::vector<Component*> gameplay;
    Scene() {
        // Component types are registered before LoadText, which meets their names in the level
        // text.
        RegisterCharactersComponents();
        PlayerController::StaticDesc();
        MouseLook::StaticDesc();
        std::string err;
        // A failed load is printed and the run goes on. The level text holds 115 matching
        // components (100 on civilians, 10 on enemies, 5 on standard enemies), so a lower
        // "components" counter points to it.
        if (!w.LoadText(Level(), &err)) std::fprintf(stderr, "bench level: %s\n", err.c_str());
        w.sounds().recording = false;
        w.StepSeconds(2); // past the start, into the chases
        // Collected once here so that the timed loop pays for no casts or object walks.
        for (auto& g : w.engine().objects())
            for (auto& c : g->components())
                if (dynamic_cast<EnemyAi*>(c.get()) || dynamic_cast<ThirCharacterAI*>(c.get()) ||
                    dynamic_cast<NpcStandardEnemy*>(c.get()) || dynamic_cast<NpcFootStepSystem*>(c.get()))
                    gameplay.push_back(c.get());
    }
};

// The timed part is one pass of the components' per-frame steps; an untimed engine frame follows each, so
// that time moves on and the waits these steps start are run and released as in play.
void BM_CharactersGameplay(benchmark::State& state) {
    Scene s;
    int n = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // The active check lies inside the timing, because a component can be switched off after
        // it was collected.
        for (Component* c : s.gameplay)
            if (c->isActiveAndEnabled()) c->Update();
        auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        s.w.Step();
        // Events are dropped every 256 frames so that they don't pile up over a long run; here
        // this falls outside the timed part.
        if (++n % 256 == 0) s.w.ClearEvents();
    }
    state.counters["components"] = static_cast<double>(s.gameplay.size());
}
// Manual time makes the benchmark count the seconds given to SetIterationTime, which leaves out
// the engine step.
BENCHMARK(BM_CharactersGameplay)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_CharactersFrame(benchmark::State& state) {
    Scene s;
    int n = 0;
    for (auto _ : state) {
        s.w.Step();
        // This clearing is inside the timed loop, its cost spread over 256 frames.
        if (++n % 256 == 0) s.w.ClearEvents();
    }
    // Read once after the loop, so it shows the sequences alive at the end, not an average.
    state.counters["sequences"] = static_cast<double>(s.w.engine().sequenceCount());
}
BENCHMARK(BM_CharactersFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
