#pragma once
// Small level builders for the audio tests: a player body moved by setting its position (the physics pass
// follows the transform), zones and trigger volumes as real box triggers.
#include "audio/ambient.h"
#include "audio/atmosphere.h"
#include "audio/register.h"
#include "platform/audio.h"
#include "platform/physics.h"
#include "support/world.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin::audiotest {

using testing::LevelText;
using testing::Vec;

// A body of the given tag, a capsule 1.8 high standing on y = 0.
inline std::string Body(const std::string& id, const std::string& tag, const Vector3& pos) {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "tag": ")" + tag + R"(", "position": )" +
           Vec(pos) + R"(, "components": [{"type": "CharacterBody", "radius": 0.4, "height": 1.8}]})";
}

// A box trigger of 4 x 3 x 4 centred at pos, with a looping source at volume 0 and the extra components.
inline std::string Zone(const std::string& id, const Vector3& pos, const std::string& zoneFields,
                        const std::string& clip = "audio/zones/lab_machinery.wav") {
    return R"({"id": ")" + id + R"(", "name": ")" + id + R"(", "position": )" + Vec(pos) +
           R"(, "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 3, 4]},
              {"type": "AudioSource", "clip": ")" +
           clip + R"(", "loop": true, "volume": 0},
              {"type": "AudioBoxZone")" +
           (zoneFields.empty() ? "" : ", " + zoneFields) + "}]}";
}

inline std::string Atmosphere(const std::string& fields = "") {
    return R"({"id": "atmo", "name": "atmo", "components": [
              {"type": "AudioSource", "clip": "audio/atmosphere/facility_hum.wav", "loop": true, "volume": 1},
              {"type": "GlobalAtmosphere")" +
           (fields.empty() ? "" : ", " + fields) + "}]}";
}

inline std::string
Suppressor(const std::string& fields = R"("audioMixers": ["audio/mixers/Interior.json"])") {
    return R"({"id": "supp", "name": "supp", "components": [{"type": "AudioSupressor", )" + fields + "}]}";
}

struct AudioWorld : ::testing::Test {
    AudioWorld() { RegisterAudioComponents(); }
    testing::World w;

    void Load(const std::string& level) { w.Load(level); }
    GameObject& Obj(const std::string& id) {
        GameObject* g = w.Find(id);
        EXPECT_NE(g, nullptr) << id;
        return *g;
    }
    template <typename T> T& Get(const std::string& id) { return *w.Get<T>(id); }
    float VolumeOf(const std::string& id) { return Get<AudioSource>(id).volume; }
    void MoveTo(const std::string& id, const Vector3& p) { Obj(id).transform().SetPosition(p); }
};

} // namespace kestrin::audiotest
