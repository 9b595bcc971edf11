/*
 * Writes the JSON text of a level for a wanted number of characters: a floor with pillars, a
 * camera, two sets of path points, civilians on a grid and enemies on a ring. Each object becomes
 * one string in a shared vector, which CrowdLevel joins at the end behind the navigation settings.
 * Civilian and Enemy add a root object and then its children, whose ids are built from the root's
 * id so that the components can refer to them. Nothing is random: the same number gives the same
 * scene.
 */
#include "support/crowd_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace kestrin::testing {

namespace {

// Six significant digits without trailing zeros: 20 gives 20 and 0.5 gives 0.5. The decimal mark
// comes from the C locale, which must use a point for the text to be valid JSON.
std::string Num(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", static_cast<double>(v));
    return b;
}

std::string At(float x, float y, float z) { return "[" + Num(x) + ", " + Num(y) + ", " + Num(z) + "]"; }

// For example {"object": "civ0", "component": "Animator"}; without a component the reference names
// the object alone. Ids are not escaped, so they must hold no quotes or backslashes.
std::string Ref(const std::string& id, const char* component = nullptr) {
    std::string r = "{\"object\": \"" + id + "\"";
    if (component) r += ", \"component\": \"" + std::string(component) + "\"";
    return r + "}";
}

// The object with this id must carry both an Animator and an AudioSource. `key` is the one setting
// that differs between the callers: "Walk" for civilians and "Speed" for enemies.
std::string Footsteps(const std::string& id, const char* key) {
    return R"({"type": "NpcFootStepSystem", "anim": )" + Ref(id, "Animator") + R"(, "keyAdvanceAnim": ")" +
           key +
           R"(", "interval": 2, "runInterval": 3.2, "offset": [0, 0.5, 0], "groundDistance": 1.5, "source": )" +
           Ref(id, "AudioSource") +
           R"(, "Tags": ["Concrete", "Grass", "Dirt", "Metal", "Water", "Wood"], "Concrete": "footsteps/concrete.json", "Grass": "footsteps/grass.json", "Dirt": "footsteps/dirt.json", "Metal": "footsteps/metal.json", "Water": "footsteps/water.json", "Wood": "footsteps/wood.json"})";
}

// The active flag is written only when it is false. `components` goes between the list's brackets
// as it stands: several need commas between them, and an empty string gives an empty list.
std::string Child(const std::string& id, const std::string& name, const std::string& parent,
                  const std::string& pos, bool active, const std::string& components) {
    return R"({"id": ")" + id + R"(", "name": ")" + name + R"(", )" + (active ? "" : R"("active": false, )") +
           R"("parent": ")" + parent + R"(", "position": )" + pos + R"(, "components": [)" + components +
           "]}";
}

// The source plays as soon as it awakes, so the callers put it on a child that starts inactive and
// is silent until something activates it.
std::string Voice(const char* clip, bool loop, float volume) {
    return R"({"type": "AudioSource", "clip": ")" + std::string(clip) + R"(", "loop": )" +
           (loop ? "true" : "false") + R"(, "playOnAwake": true, "volume": )" + Num(volume) +
           R"(, "spatialBlend": 1})";
}

// The references to the blood and sound children point forward to objects added after the root, so
// a loader can resolve them only once it has read the whole list. TagPatrolTo must match the tag
// that CrowdLevel gives to its people path points.
void Civilian(std::vector<std::string>& o, int i, float x, float z) {
    std::string id = "civ" + std::to_string(i);
    o.push_back(R"({"id": ")" + id + R"(", "name": "Civilian )" + std::to_string(i) +
                R"(", "tag": "Character", "layer": 2, "position": )" + At(x, 0, z) + R"(, "components": [
    {"type": "NavAgent", "speed": 0, "acceleration": 20, "angularSpeed": 360, "radius": 0.4, "height": 1.8},
    {"type": "Animator", "controller": "controllers/civilian.json"},
    {"type": "AudioSource", "playOnAwake": false, "spatialBlend": 1},
    {"type": "CapsuleCollider", "isTrigger": true, "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
    {"type": "PhysicsBody", "isKinematic": true, "useGravity": false},
    )" + Footsteps(id, "Walk") +
                R"(,
    {"type": "ThirCharacterAI", "npcMode": "Patrol", "Anim": )" +
                Ref(id, "Animator") + R"(, "Agent": )" + Ref(id, "NavAgent") +
                R"(, "TagPatrolTo": "PeoplePath", "Blood": )" + Ref(id + "_blood") + R"(, "deadSound": )" +
                Ref(id + "_death") + R"(, "fearSound": )" + Ref(id + "_fear") + "}]}");
    o.push_back(Child(id + "_blood", "Blood", id, "[0, 0.02, 0]", false,
                      R"({"type": "MeshRenderer", "boundsSize": [1, 0.02, 1]})"));
    o.push_back(Child(id + "_death", "Death cry", id, "[0, 1.6, 0]", false,
                      Voice("characters/civilian/death.wav", false, 1)));
    o.push_back(Child(id + "_fear", "Fear", id, "[0, 1.6, 0]", false,
                      Voice("characters/civilian/fear.wav", true, 1)));
}

// Two strings tie an enemy to the rest of the scene: contraName is the civilians' tag and pathName
// is the tag of the waypoints. A change on one side only would cut that link.
void Enemy(std::vector<std::string>& o, int i, float x, float z) {
    std::string id = "enemy" + std::to_string(i);
    o.push_back(
        R"({"id": ")" + id + R"(", "name": "Enemy )" + std::to_string(i) +
        R"(", "tag": "Monster", "layer": 2, "position": )" + At(x, 0, z) + R"(, "components": [
    {"type": "NavAgent", "speed": 2, "acceleration": 20, "angularSpeed": 360, "stoppingDistance": 0.5, "radius": 0.4, "height": 2},
    {"type": "Animator", "controller": "controllers/enemy.json", "leftFootAnchor": )" +
        Ref(id + "_lfoot") + R"(, "rightFootAnchor": )" + Ref(id + "_rfoot") + R"(},
    {"type": "AudioSource", "playOnAwake": false, "spatialBlend": 1},
    {"type": "SphereCollider", "isTrigger": true, "radius": 1, "center": [0, 1, 0]},
    {"type": "PhysicsBody", "isKinematic": true, "useGravity": false},
    )" + Footsteps(id, "Speed") +
        R"(,
    {"type": "EnemyAi", "npcMode": "Patrol", "contraName": "Character", "pathName": "NPC", "positionTransofmr": )" +
        Ref(id + "_anchor") + R"(, "headTransform": )" + Ref(id + "_head") + R"(},
    {"type": "EnemyAiAttack", "source": )" +
        Ref(id, "AudioSource") +
        R"(, "clips": ["characters/enemy/attack_1.wav", "characters/enemy/attack_2.wav", "characters/enemy/attack_3.wav"]},
    {"type": "EnemyAiVoice", "soundsFx": [)" +
        Ref(id + "_voice_idle") + ", " + Ref(id + "_voice_chase") + R"(]},
    {"type": "FootController", "Anim": )" +
        Ref(id, "Animator") + R"(, "Layer": 1, "Distances": 0.1}]})");
    // These four carry no components; they only give places that move with the enemy for the
    // references above.
    o.push_back(Child(id + "_head", "Head", id, "[0, 2.3, 0.2]", true, ""));
    o.push_back(Child(id + "_anchor", "Camera anchor", id, "[0, 1.7, 1.1]", true, ""));
    o.push_back(Child(id + "_lfoot", "Left foot", id, "[-0.2, 0.1, 0]", true, ""));
    o.push_back(Child(id + "_rfoot", "Right foot", id, "[0.2, 0.1, 0]", true, ""));
    // Both voices start inactive, and their order in soundsFx is idle first, then chase.
    o.push_back(Child(id + "_voice_idle", "Idle voice", id, "[0, 2, 0]", false,
                      Voice("characters/enemy/voice_idle.wav", true, 0.6f)));
    o.push_back(Child(id + "_voice_chase", "Chase voice", id, "[0, 2, 0]", false,
                      Voice("characters/enemy/voice_chase.wav", true, 1)));
}

} // namespace

// One enemy for five characters, within 1 to 12: 2 characters give 1, 30 give 6 and 100 give 12
// instead of 20.
int CrowdEnemies(int characters) { return std::clamp(characters / 5, 1, 12); }

std::string CrowdLevel(int characters) {
    // With at least two characters there is always one enemy and one civilian, so neither the grid
    // nor the ring below divides by zero.
    characters = std::max(characters, 2);
    const int enemies = CrowdEnemies(characters);
    // For 100 characters this is 88 civilians and 12 enemies, with half = 25 and so a floor of 50
    // by 50. Up to 64 characters the smallest floor, with half = 20, is enough.
    const int civilians = characters - enemies;
    // About 25 square units a character, never smaller than a 40-unit floor.
    const float half = std::max(20.0f, std::ceil(std::sqrt(25.0f * static_cast<float>(characters)) / 2));
    std::vector<std::string> o;
    o.push_back(
        R"({"id": "floor", "name": "Floor", "tag": "Concrete", "static": true, "position": [0, -0.5, 0],
  "components": [{"type": "BoxCollider", "size": )" +
        At(2 * half, 1, 2 * half) + "}]}");
    for (int i = 0; i < 4; ++i) {
        // The lowest bit of i picks the side in x and the next one the side in z, one pillar per
        // quarter. At 3 units high and centred at y = 1.5, they stand on the floor's top at y = 0.
        float x = (i % 2 ? 0.5f : -0.5f) * half, z = (i / 2 ? 0.5f : -0.5f) * half;
        o.push_back(R"({"id": "pillar)" + std::to_string(i) +
                    R"(", "name": "Pillar", "tag": "Concrete", "static": true, "position": )" +
                    At(x, 1.5f, z) + R"(, "components": [{"type": "BoxCollider", "size": [2, 3, 2]}]})");
    }
    o.push_back(R"({"id": "camera", "name": "Main Camera", "tag": "MainCamera", "position": )" +
                At(0, 2 * half / 3, -half) +
                R"(, "rotation": [35, 0, 0], "components": [{"type": "Camera", "fieldOfView": 70}]})");
    // Waypoints and path points on two offset 4 x 3 grids.
    for (int i = 0; i < 12; ++i) {
        // For half = 20 the columns are at x = -15, -5, 5 and 15 and the rows at z = -15, 0 and
        // 15. The shifts then put waypoints at x = -13 to 17 and path points at x = -17 to 13, all
        // still on the floor.
        float gx = -0.75f * half + 1.5f * half * static_cast<float>(i % 4) / 3;
        float gz = -0.75f * half + 1.5f * half * static_cast<float>(i / 4) / 2;
        o.push_back(R"({"id": "wp)" + std::to_string(i) +
                    R"(", "name": "Waypoint", "tag": "NPC", "position": )" + At(gx + 2, 0, gz) +
                    R"(, "components": []})");
        o.push_back(R"({"id": "pp)" + std::to_string(i) +
                    R"(", "name": "People path", "tag": "PeoplePath", "position": )" + At(gx - 2, 0, gz + 3) +
                    R"(, "components": []})");
    }
    // Civilians on a square grid over the floor, keeping clear of the pillars' rows; enemies on a ring.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(civilians))));
    // `side` is the smallest square grid that holds all civilians, so the last rows may be partly
    // empty. With 24 civilians and half = 20 it is 5, and the step is 34 / 5 = 6.8.
    const float step = 1.7f * half / static_cast<float>(side);
    for (int i = 0; i < civilians; ++i) {
        // Column from the remainder and row from the quotient: in that example civilian 0 stands
        // at x = -17 + 6.8 * 0.3 = -14.96 and z = -17 + 6.8 * 0.6 = -12.92.
        float x = -0.85f * half + step * (static_cast<float>(i % side) + 0.3f);
        float z = -0.85f * half + step * (static_cast<float>(i / side) + 0.6f);
        Civilian(o, i, std::round(x * 1000.0f) / 1000.0f, std::round(z * 1000.0f) / 1000.0f);
    }
    // Positions on the ring are rounded to millimetres, so that the last bits of sin and cos (which differ
    // between machines' maths libraries) never reach the file: the same scene on every architecture.
    auto mm = [](float v) { return std::round(v * 1000.0f) / 1000.0f; };
    for (int i = 0; i < enemies; ++i) {
        // Equal angles round the full circle; with half = 20 the ring has radius 14 and enemy 0
        // stands at (14, 0).
        float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(enemies);
        Enemy(o, i, mm(0.7f * half * std::cos(a)), mm(0.7f * half * std::sin(a)));
    }
    // The radius is that of both kinds of character and the height that of the taller enemies, so
    // paths built with these values have room for either.
    std::string s = "{\n\"navigation\": {\"agentRadius\": 0.4, \"agentHeight\": 2.0, \"agentClimb\": 0.4, "
                    "\"agentSlope\": 45},\n\"objects\": [";
    // The comma goes before each object but the first, because JSON allows none after the last.
    for (std::size_t i = 0; i < o.size(); ++i)
        s += (i ? ",\n" : "\n") + o[i];
    return s + "\n]}\n";
}

} // namespace kestrin::testing
