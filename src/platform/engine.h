#pragma once
// The engine: owns the live objects and their lifecycle, the clock, scheduled steps and timed sequences, and
// is the components' way to the facilities, which the frame hub (frame_hub.h) builds and runs the frame
// with. One engine is current at a time (the frame thread's).
#include "platform/engine_system.h"
#include "platform/object.h"
#include "platform/object_lifecycle.h"
#include "platform/scheduler.h"
#include "platform/sequence_runner.h"
#include "platform/tag_index.h"
#include "platform/trace_log.h"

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
    // The object lifecycle's (object_lifecycle.h).
    std::shared_ptr<GameObject> CreateObject(const std::string& name, Transform* parent = nullptr) {
        return life_.CreateObject(name, parent);
    }
    // Adds fully built objects (parents before children) and runs their creation steps in order.
    void AddObjects(const std::vector<std::shared_ptr<GameObject>>& objs) { life_.AddObjects(objs); }
    void Destroy(GameObject* g, float delay = 0) { life_.Destroy(g, delay); }
    void Destroy(Component* c) { life_.Destroy(c); }
    // Deep copy of a template through the component descriptions; references inside it point into the copy.
    GameObject* Instantiate(GameObject& original, const Vector3& position, const Quaternion& rotation,
                            Transform* parent = nullptr) {
        return life_.Instantiate(original, position, rotation, parent);
    }
    GameObject* Instantiate(GameObject& original);
    const std::vector<std::shared_ptr<GameObject>>& objects() const { return life_.objects(); }
    GameObject* FindObject(std::string_view name) const { return life_.FindObject(name); } // active, by name
    GameObject* FindById(std::string_view id) const { return life_.FindById(id); }

    // ---- Tags ----
    void DeclareTags(const std::vector<std::string>& tags);
    bool IsTagDeclared(std::string_view tag) const;
    // Active objects with the tag, in creation order; served from the tag index.
    const std::vector<GameObject*>& FindGameObjectsWithTag(std::string_view tag) const;
    // The same list with a number that changes whenever it does, for holders that keep a copy.
    const TagIndex::Entry& FindTagEntry(std::string_view tag) const { return life_.tags().FindEntry(tag); }
    const TagIndex::Entry& FindTagEntry(std::string_view tag, TagIndex::Key& key) const {
        return life_.tags().FindEntry(tag, key);
    }
    GameObject* FindWithTag(std::string_view tag) const;
    // A tag entry's objects by where they stand (see TagGrid), up to date once Update is called on it.
    TagGrid& TagGridOf(const TagIndex::Entry& entry) const { return life_.tags().Grid(entry); }
    std::uint64_t tagSearches() const { return life_.tags().searches(); }

    template <typename T> T* FindObjectOfType() const {
        for (auto& g : objects())
            if (g->activeInHierarchy())
                if (auto* c = g->GetComponent<T>(); c && c->enabled()) return c;
        return nullptr;
    }
    template <typename T> std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (auto& g : objects())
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
    // The trace log's (trace_log.h).
    void LogWarning(const std::string& message) { trace_.LogWarning(message); }
    void LogInfo(const std::string& message) { trace_.LogInfo(message); }
    // The latest warnings of the run (up to kKeptWarnings; older ones are dropped), oldest first.
    const std::vector<std::string>& warnings() const { return trace_.warnings(); }
    static constexpr std::size_t kKeptWarnings = TraceLog::kKeptWarnings;
    void Emit(std::string kind, std::vector<std::pair<std::string, std::string>> fields) {
        trace_.Emit(std::move(kind), std::move(fields));
    }
    bool tracing() const { return trace_.tracing(); }
    using Listener = TraceLog::Listener;
    void AddListener(Listener l) { trace_.AddListener(std::move(l)); }

    // ---- Scene change ----
    // Ends every object that does not survive scene loads (OnDisable, OnDestroy), at once; a surviving root
    // for which alsoEnd says true ends too.
    void EndSceneObjects(const std::function<bool(const GameObject&)>& alsoEnd = {}) {
        life_.EndSceneObjects(alsoEnd);
    }
    // For the scene manager: runs each system's SceneLoaded.
    void NotifySceneLoaded();

  private:
    // Lifecycle steps that objects and components ask for, the object lifecycle's.
    friend class GameObject;
    friend class Component;
    friend class Transform;
    // The hub runs the frame through the steps below.
    friend class FrameHub;
    void OnActiveChanged(GameObject& g) { life_.OnActiveChanged(g); }
    void OnComponentEnabledChanged(Component& c) { life_.OnComponentEnabledChanged(c); }
    void OnTagChanged(GameObject& g, const std::string& oldTag) { life_.OnTagChanged(g, oldTag); }
    void ActivateComponent(Component& c) { life_.ActivateComponent(c); }

    // Starts the frame's clock: the frame count, frame time (none while the app is away) and game time.
    // Returns the real elapsed time as counted (never below 0).
    float BeginFrameClock(float realElapsed, bool away);
    void RunPendingStarts() { life_.RunPendingStarts(); }
    void RunAfterStarts();
    void RunUpdates();
    void RunScheduledSteps() { scheduler_.RunDue(time_); }
    void RunSequences() { sequences_.Run(frame_, time_); }
    // The end of frame's destroys, due ones first.
    void RunDestroys() { life_.RunDestroys(); }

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

    std::vector<bool> activeAtUpdates_; // kept between frames, so a steady frame allocates nothing
    // The lifecycle is handed the three after it before they are built; it only stores them until then.
    ObjectLifecycle life_;
    Scheduler scheduler_;
    SequenceRunner sequences_;
    TraceLog trace_;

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
