/*
 * Produces level objects as JSON text, one string per object, for tests to gather with Append into
 * a single level. Objects refer to each other by id, and children take their parent's id plus a
 * suffix, so each id must be unique within a level. Once a World is running, Comp fetches a
 * component to inspect, WalkLegs advances time while watching an agent, and HasWarning searches
 * what the engine reported.
 */
#pragma once
// Small level pieces for the character tests: a tagged floor, the player with its camera, civilians and both
// enemies, written as level text so that navigation is baked and colliders join physics as in a real level.
#include "characters/enemy_ai.h"
#include "characters/game_over.h"
#include "characters/limb_controllers.h"
#include "characters/npc_footstep_system.h"
#include "characters/npc_standard_enemy.h"
#include "characters/register.h"
#include "characters/thir_character_ai.h"
#include "platform/animation.h"
#include "platform/audio.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "player/mouse_look.h"
#include "player/player_controller.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrin::testing {

// The results of StaticDesc are dropped; the calls are made for their side effect, next to the
// registration of the character components.
inline void RegisterAll() {
    RegisterCharactersComponents();
    PlayerController::StaticDesc();
    MouseLook::StaticDesc();
}

// The slab is 1 thick and centred at -0.5, so its top is at y = 0; size applies to both x and z.
// The default tag is spelled like one of the surface keys in Steps. It goes into the text
// unescaped, so it must not contain quotes or backslashes.
inline std::string Floor(const std::string& tag = "Concrete", float size = 60) {
    return R"({"id": "floor", "name": "Floor", "tag": ")" + tag +
           R"(", "static": true, "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [)" +
           FormatFloat(size) + ", 1, " + FormatFloat(size) + "]}]}";
}

// The id doubles as the name, and the object has no components: it gives a level nothing but a
// tagged position.
inline std::string Marker(const std::string& id, const std::string& tag, const Vector3& p) {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "tag": ")" + tag + R"(", "position": )" +
           Vec(p) + R"(, "components": []})";
}

// The player body (CharacterBody, PlayerController, GameOver) with its camera (Camera, MouseLook,
// GameOverLook) and an inactive black screen that carries its own sound.
inline std::vector<std::string> Player(const Vector3& p) {
    // The player names the black screen, which comes later in the list, and the camera names the
    // player as its parent, so the three strings belong in the same level.
    return {
        R"({"id": "player", "name": "Player", "tag": "Player", "position": )" + Vec(p) + R"(, "components": [
        {"type": "CharacterBody", "radius": 0.4, "height": 1.8},
        {"type": "PlayerController", "Controller": {"object": "player", "component": "CharacterBody"}},
        {"type": "GameOver", "BlackScreen": {"object": "black"}}]})",
        R"({"id": "camera", "name": "Camera", "tag": "MainCamera", "parent": "player", "position": [0, 0.7, 0],
        "components": [{"type": "Camera"}, {"type": "MouseLook", "PlayerBody": {"object": "player"}},
                       {"type": "GameOverLook"}]})",
        R"({"id": "black", "name": "Black screen", "active": false, "components": [
        {"type": "AudioSource", "clip": "characters/gameover/black_screen.wav", "playOnAwake": true}]})"};
}

// Gives a component, not an object: the text goes inside the components array of the object called
// id, which must also have an Animator and an AudioSource for the two references to resolve. The
// key differs by character: enemies pass "Speed" and civilians "Walk".
inline std::string Steps(const std::string& id, const std::string& key) {
    return R"({"type": "NpcFootStepSystem", "anim": {"object": ")" + id +
           R"(", "component": "Animator"}, "keyAdvanceAnim": ")" + key +
           R"(", "offset": [0, 0.5, 0], "groundDistance": 1.5, "source": {"object": ")" + id +
           R"(", "component": "AudioSource"}, "Concrete": "footsteps/concrete.json", "Grass": "footsteps/grass.json",
           "Dirt": "footsteps/dirt.json", "Metal": "footsteps/metal.json", "Water": "footsteps/water.json",
           "Wood": "footsteps/wood.json"})";
}

// A pursuing enemy on the ray-ignoring layer, with a trigger sphere, head and camera anchor children.
inline std::vector<std::string> Enemy(const std::string& id, const Vector3& p, const std::string& extra = "",
                                      float stopping = 0.5f) {
    // The extra text is spliced in after the last field of EnemyAi, so it must be empty or start
    // with a comma, as in , "field": 1. The two children that follow have the ids that
    // headTransform and the anchor reference point to: for an enemy "e" they are e_head and
    // e_anchor.
    return {R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "tag": "Monster", "layer": 2, "position": )" +
                Vec(p) + R"(, "components": [
        {"type": "NavAgent", "speed": 0, "radius": 0.4, "acceleration": 40, "angularSpeed": 720, "stoppingDistance": )" +
                FormatFloat(stopping) + R"(},
        {"type": "Animator", "controller": "controllers/enemy.json"},
        {"type": "AudioSource", "playOnAwake": false},
        {"type": "SphereCollider", "isTrigger": true, "radius": 1, "center": [0, 1, 0]},
        {"type": "PhysicsBody", "isKinematic": true, "useGravity": false},
        )" + Steps(id, "Speed") +
                R"(,
        {"type": "EnemyAi", "headTransform": {"object": ")" +
                id + R"(_head"}, "positionTransofmr": {"object": ")" + id + R"(_anchor"})" + extra + R"(},
        {"type": "EnemyAiAttack", "source": {"object": ")" +
                id + R"(", "component": "AudioSource"}, "clips": ["characters/enemy/attack_1.wav"]}]})",
            R"({"id": ")" + id + R"(_head", "name": "Head", "parent": ")" + id +
                R"(", "position": [0, 2.2, 0.2], "components": []})",
            R"({"id": ")" + id + R"(_anchor", "name": "Anchor", "parent": ")" + id +
                R"(", "position": [0, 1.6, 1.2], "components": []})"};
}

// A civilian with a trigger capsule carried by a kinematic body, blood, fear and death objects.
inline std::vector<std::string> Civilian(const std::string& id, const Vector3& p,
                                         const std::string& extra = "", float stopping = 0) {
    // Makes an inactive child: suffix "blood" on civilian "c" gives the id c_blood and the name "c
    // blood". An empty clip leaves the component list empty; otherwise the child gets a looping
    // source with playOnAwake set. The lambda holds references to the parameters, so it must not
    // outlive this call.
    auto child = [&](const std::string& suffix, const std::string& clip) {
        return R"({"id": ")" + id + "_" + suffix + R"(", "name": ")" + id + " " + suffix +
               R"(", "parent": ")" + id + R"(", "active": false, "components": [)" +
               (clip.empty() ? std::string()
                             : R"({"type": "AudioSource", "loop": true, "playOnAwake": true, "clip": ")" +
                                   clip + "\"}") +
               "]}";
    };
    // Here extra follows fearSound inside ThirCharacterAI, under the same rule: empty, or starting
    // with a comma. The suffixes in the Blood, deadSound and fearSound references must match those
    // passed to child at the end of the list.
    return {R"({"id": ")" + id + R"(", "name": ")" + id +
                R"(", "tag": "Character", "layer": 2, "position": )" + Vec(p) + R"(, "components": [
        {"type": "NavAgent", "radius": 0.4, "acceleration": 40, "angularSpeed": 720, "stoppingDistance": )" +
                FormatFloat(stopping) + R"(},
        {"type": "Animator", "controller": "controllers/civilian.json"},
        {"type": "AudioSource", "playOnAwake": false},
        {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "PhysicsBody", "isKinematic": true, "useGravity": false},
        )" + Steps(id, "Walk") +
                R"(,
        {"type": "ThirCharacterAI", "Anim": {"object": ")" +
                id + R"(", "component": "Animator"}, "Agent": {"object": ")" + id +
                R"(", "component": "NavAgent"}, "Blood": {"object": ")" + id +
                R"(_blood"}, "deadSound": {"object": ")" + id + R"(_death"}, "fearSound": {"object": ")" +
                id + R"(_fear"})" + extra + "}]}",
            child("blood", ""), child("death", "characters/civilian/death.wav"),
            child("fear", "characters/civilian/fear.wav")};
}

// The two vectors must be different objects, since insert does not allow a range taken from the
// vector it is growing.
inline void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Null means either that no object has this id or that it lacks the component; a test that needs
// to know which must call Find itself.
template <typename T> T* Comp(World& w, const std::string& id) {
    GameObject* g = w.Find(id);
    return g ? g->GetComponent<T>() : nullptr;
}

// Steps for seconds and counts the legs walked: the times the agent set off after standing. Every stand after
// the first leg is an arrival; the highest remaining distance at one is kept.
struct Legs {
    int walked = 0;
    // Stays at -1 when no arrival was seen, which sets that case apart from an arrival with
    // nothing left to walk.
    float highestAtRest = -1;
};
inline Legs WalkLegs(World& w, NavAgent& agent, float seconds) {
    Legs legs;
    // Starting as resting makes an agent that is already moving after the first step count as its
    // first leg.
    bool resting = true;
    // Counts 60 steps to the second and drops any fraction: 2.5 gives 150 steps, 0.99 gives 59.
    for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
        w.Step();
        // A small threshold instead of zero keeps leftover drift from counting as walking.
        bool moving = glm::length(agent.velocity()) > 1e-3f;
        // Standing before the first leg is no arrival, and while a path is pending or absent the
        // remaining distance says nothing about one. Every resting frame that passes is sampled,
        // not just the first, so the maximum covers the whole stand.
        if (!moving && legs.walked > 0 && !agent.pathPending() && agent.hasPath())
            legs.highestAtRest = std::max(legs.highestAtRest, agent.remainingDistance());
        // Counts only the change from rest to motion, so resting has to hold the previous frame's
        // state until after this line. The sequence move, move, stand, move gives two legs.
        if (moving && resting) ++legs.walked;
        resting = !moving;
    }
    return legs;
}

// Matches any part of a warning, with case counting. An empty part matches as soon as there is any
// warning at all.
inline bool HasWarning(World& w, const std::string& part) {
    for (auto& s : w.engine().warnings())
        if (s.find(part) != std::string::npos) return true;
    return false;
}

} // namespace kestrin::testing
