#pragma once
// A test world: an engine with the real backends, the game's content folder, a fixed seed, preferences in
// memory (or a file), stepped at a fixed frame time, with every trace event recorded.
#include "platform/engine.h"
#include "platform/sound_log.h"

#include <memory>
#include <string>
#include <vector>

namespace kestrin {
class OpenALAudio;
}

namespace kestrin::testing {

// Fails the running test with this message (benchmarks, which have none, print it).
void Fail(const std::string& message);

struct WorldOptions {
    std::string contentDir; // empty: the game's content folder
    std::uint32_t seed = 1;
    std::string prefsPath;      // empty: preferences in memory
    bool backends = true;       // Bullet physics and Detour navigation
    bool loopbackAudio = false; // sound on OpenAL's loopback device, its mix kept in World::mix()
};

class World {
  public:
    explicit World(WorldOptions o = {});
    ~World();
    Engine& engine() { return *engine_; }
    SoundLog& sounds() { return *sounds_; }

    GameObject* Create(const std::string& name, const Vector3& pos = Vector3(0), GameObject* parent = nullptr,
                       bool active = true);
    template <typename T> T* Add(GameObject* g) { return g->AddComponent<T>(); }
    // Builds a scene from level text and makes it the active scene; fails the test on a load error.
    bool LoadText(const std::string& json, std::string* error = nullptr);
    bool LoadScene(const std::string& name, std::string* error = nullptr);
    GameObject* Find(const std::string& id) const { return engine_->FindById(id); }
    // The first component of type T on the object with this id; fails the test when either is missing.
    template <typename T> T* Get(const std::string& id) const {
        GameObject* g = Find(id);
        T* c = g ? g->template GetComponent<T>() : nullptr;
        if (!g)
            Fail("no object \"" + id + "\"");
        else if (!c)
            Fail(std::string("no ") + T::kClassName + " on \"" + id + "\"");
        return c;
    }
    // Loads level text as the active scene; a load error fails the test with its message.
    void Load(const std::string& json);
    // Warnings logged so far that contain `part`.
    std::size_t Warned(const std::string& part) const;

    void Step(int frames = 1, float dt = 1.0f / 60.0f);
    void StepSeconds(float seconds, float dt = 1.0f / 60.0f);

    // With loopbackAudio: the backend (null when OpenAL has no loopback device) and the interleaved stereo
    // samples it has rendered so far.
    OpenALAudio* loopback() const { return loopback_; }
    const std::vector<float>& mix() const { return mix_; }
    void ClearMix() { mix_.clear(); }

    const std::vector<TraceEvent>& events() const { return events_; }
    std::size_t Count(const std::string& kind) const;
    void ClearEvents() { events_.clear(); }

  private:
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<SoundLog> sounds_;
    std::vector<TraceEvent> events_;
    OpenALAudio* loopback_ = nullptr;
    std::vector<float> mix_;
};

// Level text: {"objects": [...]} from object texts.
std::string LevelText(const std::vector<std::string>& objects);
// [x, y, z] as level text.
std::string Vec(const Vector3& v);

std::string ContentDir();
std::string FixturesDir();
std::string TempPath(const std::string& name);

} // namespace kestrin::testing
