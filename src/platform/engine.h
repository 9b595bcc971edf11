#pragma once
// The engine: owns the live objects and their lifecycle, the clock, scheduled steps and timed sequences, and
// is the components' way to the facilities, which the frame hub (frame_hub.h) builds and runs the frame
// with. One engine is current at a time (the frame thread's).
#include "platform/destroy_queue.h"
#include "platform/engine_system.h"
#include "platform/object.h"
#include "platform/scheduler.h"
#include "platform/sequence_runner.h"
#include "platform/start_queue.h"
#include "platform/tag_index.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kestrin {

class InputSystem;
class Prefs;
class AudioSystem;
class PhysicsSystem;
class NavigationSystem;
class AnimationSystem;
class RenderState;
class UISystem;
class SceneManager;
class Application;
class AppLife;
class FrameHub;
class WindowBackend;
struct WindowEvents;

// One observable event, for the trace file, the readable account and tests.
struct TraceEvent {
    std::uint64_t frame = 0;
    double time = 0;
    std::string
        kind; // "sound", "sound_stopped", "shown", "hidden", "created", "destroyed", "tag", "pref_write", ...
    std::vector<std::pair<std::string, std::string>> fields;
    std::string Get(std::string_view key) const;
};

struct EngineConfig {
    std::string contentDir; // the content folder (scenes/, input.json, tags.json, ...)
    std::uint32_t seed = 1;
    std::string prefsPath; // empty: keep preferences in memory only
};

class Engine {
  public:
    explicit Engine(EngineConfig config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Get();
    static Engine* TryGet();

    const EngineConfig& config() const { return config_; }

    // ---- Facilities (the frame hub's; these are defined with it) ----
    InputSystem& input();
    Prefs& prefs();
    AudioSystem& audio();
    PhysicsSystem& physics();
    NavigationSystem& navigation();
    AnimationSystem& animation();
    RenderState& render();
    UISystem& ui();
    SceneManager& scenes();
    Application& app();
    // The window and its live input; a null window (no window, no events) unless one is set.
    void SetWindow(std::unique_ptr<WindowBackend> window);
    WindowBackend& window();
    // What the window reported in this frame's poll.
    const WindowEvents& windowEvents() const;
    // Background and foreground, low memory.
    AppLife& appLife();
    void AddSystem(EngineSystem* s);
    void RemoveSystem(EngineSystem* s);

    // ---- Frame ----
    // Runs one frame with the given real elapsed time (the frame hub's order).
    void Step(float realElapsed);
    std::uint64_t frameCount() const { return frame_; }
    double time() const { return time_; }
    float deltaTime() const { return deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double realtime() const { return realtime_; }
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    // Game time standing still apart from the time scale the game sets (a developer looking around): frame
    // time 0, every wait and period stops, per-frame steps go on.
    void SetTimeHeld(bool held) { timeHeld_ = held; }
    bool timeHeld() const { return timeHeld_; }
    // Runs once in the next frame, after its pending Starts and before physics: for what must override the
    // first steps of a freshly loaded scene (a reload putting the player back where they stood).
    void AfterNextStarts(std::function<void()> f) { afterStarts_.push_back(std::move(f)); }

    // ---- Random ----
    void Seed(std::uint32_t s) { rng_.seed(s); }
    int RandomRange(int minInclusive, int maxExclusive);
    float RandomRange(float minInclusive, float maxInclusive);
    float RandomValue();

    // ---- Objects ----
    std::shared_ptr<GameObject> CreateObject(const std::string& name, Transform* parent = nullptr);
    // Adds fully built objects (parents before children) and runs their creation steps in order.
    void AddObjects(const std::vector<std::shared_ptr<GameObject>>& objs);
    void Destroy(GameObject* g, float delay = 0);
    void Destroy(Component* c);
    // Deep copy of a template through the component descriptions; references inside it point into the copy.
    GameObject* Instantiate(GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr);
    GameObject* Instantiate(GameObject& original);
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return objects_; }
    GameObject* FindObject(std::string_view name) const; // active object by name
    GameObject* FindById(std::string_view id) const;

    // ---- Tags ----
    void DeclareTags(const std::vector<std::string>& tags);
    bool IsTagDeclared(std::string_view tag) const;
    // Active objects with the tag, in creation order; served from the tag index.
    const std::vector<GameObject*>& FindGameObjectsWithTag(std::string_view tag) const;
    // The same list with a number that changes whenever it does, for holders that keep a copy.
    const TagIndex::Entry& FindTagEntry(std::string_view tag) const { return tags_.FindEntry(tag); }
    const TagIndex::Entry& FindTagEntry(std::string_view tag, TagIndex::Key& key) const {
        return tags_.FindEntry(tag, key);
    }
    GameObject* FindWithTag(std::string_view tag) const;
    // A tag entry's objects by where they stand (see TagGrid), up to date once Update is called on it.
    TagGrid& TagGridOf(const TagIndex::Entry& entry) const { return tags_.Grid(entry); }
    std::uint64_t tagSearches() const { return tags_.searches(); }

    template <typename T> T* FindObjectOfType() const {
        for (auto& g : objects_)
            if (g->activeInHierarchy())
                if (auto* c = g->GetComponent<T>(); c && c->enabled()) return c;
        return nullptr;
    }
    template <typename T> std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto& g : objects_)
            if (g->activeInHierarchy()) g->GetComponents<T>(out);
        return out;
    }

    // ---- Scheduler ----
    bool Invoke(Component& c, std::string_view op, float delay, float period);
    void CancelInvoke(Component& c, std::string_view op); // "" cancels all
    bool IsInvoking(const Component& c, std::string_view op) const;

    // ---- Sequences ----
    void StartSequence(Component& c, Sequence s);
    void StopSequences(Component& c);
    std::size_t sequenceCount() const { return sequences_.size(); }

    // ---- Log and trace ----
    void LogWarning(const std::string& message);
    void LogInfo(const std::string& message);
    // The latest warnings of the run (up to kKeptWarnings; older ones are dropped), oldest first.
    const std::vector<std::string>& warnings() const { return warnings_; }
    static constexpr std::size_t kKeptWarnings = 1000;
    void Emit(std::string kind, std::vector<std::pair<std::string, std::string>> fields);
    bool tracing() const { return !listeners_.empty(); }
    using Listener = std::function<void(const TraceEvent&)>;
    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }

    // ---- Scene change ----
    // Ends every object that does not survive scene loads (OnDisable, OnDestroy), at once; a surviving root
    // for which alsoEnd says true ends too.
    void EndSceneObjects(const std::function<bool(const GameObject&)>& alsoEnd = {});
    // For the scene manager: runs each system's SceneLoaded.
    void NotifySceneLoaded();

  private:
    // Lifecycle steps that objects and components ask for.
    friend class GameObject;
    friend class Component;
    friend class Transform;
    // The hub runs the frame through the steps below.
    friend class FrameHub;
    void OnActiveChanged(GameObject& g);
    void OnComponentEnabledChanged(Component& c);
    void OnTagChanged(GameObject& g, const std::string& oldTag);
    void ActivateComponent(Component& c); // created and enabled while its object is active

    // Starts the frame's clock: the frame count, frame time (none while the app is away) and game time.
    // Returns the real elapsed time as counted (never below 0).
    float BeginFrameClock(float realElapsed, bool away);
    void RunPendingStarts();
    void RunAfterStarts();
    void QueueStart(Component& c);
    void RunUpdates();
    void RunScheduledSteps() { scheduler_.RunDue(time_); }
    void RunSequences() { sequences_.Run(frame_, time_); }
    // The end of frame's destroys, due ones first.
    void RunDestroys();
    // Ends an object and its hierarchy, children first. In a bulk end (the scene's) the object list and the
    // tag index are rebuilt once afterwards instead of per object.
    void DestroyNow(GameObject& g, bool announce, bool bulk = false);
    // parentEnds: the parent is ended next in the same bulk end and lets go of its children itself.
    void EndObject(GameObject& g, bool announce, bool bulk, bool parentEnds);
    void DestroyComponentNow(Component& c);
    void SetHierarchyActive(GameObject& g, bool parentActive, bool announce);
    void SetOneActive(GameObject& g, bool parentActive, bool announce);
    void CopyObjectTree(GameObject& src, Transform* parent,
                        std::vector<std::pair<GameObject*, GameObject*>>& map,
                        std::vector<std::shared_ptr<GameObject>>& out);

    EngineConfig config_;
    std::uint64_t frame_ = 0;
    double time_ = 0;
    double realtime_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float timeScale_ = 1;
    bool timeHeld_ = false;
    std::vector<std::function<void()>> afterStarts_;
    std::mt19937 rng_;

    std::vector<std::shared_ptr<GameObject>> objects_;
    std::vector<bool> activeAtUpdates_; // kept between frames, so a steady frame allocates nothing
    std::uint64_t nextSerial_ = 1;
    std::uint64_t nextCopy_ = 1;
    StartQueue starts_;
    // Reused by the end of frame and DestroyNow.
    std::vector<std::shared_ptr<Component>> destroyingComponents_;
    std::vector<std::shared_ptr<GameObject>> destroyingObjects_, destroyOrder_, destroyStack_;
    bool destroyListsInUse_ = false;
    DestroyQueue destroys_;
    TagIndex tags_;
    Scheduler scheduler_;
    SequenceRunner sequences_;

    std::vector<std::string> warnings_;
    std::vector<Listener> listeners_;

    // The facilities and the frame's order; made, ended and deleted where the hub is defined, so that this
    // file needs no facility's header.
    void MakeHub();
    void EndHub();
    struct HubDeleter {
        void operator()(FrameHub* hub) const;
    };
    std::unique_ptr<FrameHub, HubDeleter> hub_;
};

// Short forms the components use.
namespace Time {
inline float deltaTime() { return Engine::Get().deltaTime(); }
inline float time() { return static_cast<float>(Engine::Get().time()); }
inline float timeScale() { return Engine::Get().timeScale(); }
inline void SetTimeScale(float s) { Engine::Get().SetTimeScale(s); }
inline float unscaledDeltaTime() { return Engine::Get().unscaledDeltaTime(); }
} // namespace Time

namespace Random {
inline int Range(int minInclusive, int maxExclusive) {
    return Engine::Get().RandomRange(minInclusive, maxExclusive);
}
inline float Range(float minInclusive, float maxInclusive) {
    return Engine::Get().RandomRange(minInclusive, maxInclusive);
}
inline float value() { return Engine::Get().RandomValue(); }
} // namespace Random

namespace Debug {
inline void LogWarning(const std::string& m) { Engine::Get().LogWarning(m); }
// A line for the trace and the readable account; nothing is kept when no one listens.
inline void Log(const std::string& m) { Engine::Get().LogInfo(m); }
// The same about one component's object: "<object>: <what>".
void Log(const Component& c, const std::string& what);
} // namespace Debug

inline void Destroy(GameObject* g, float delay = 0) {
    if (g) Engine::Get().Destroy(g, delay);
}
inline void Destroy(Component* c) {
    if (c) Engine::Get().Destroy(c);
}
inline GameObject* Instantiate(GameObject& g, const Vector3& p, const Quaternion& r,
                               Transform* parent = nullptr) {
    return Engine::Get().Instantiate(g, p, r, parent);
}

} // namespace kestrin
