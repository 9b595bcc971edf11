/*
 * Keeps the current engine, its clock and its random draws, runs the update pass, and hands
 * scheduling, sequences and tags to the members that hold them. BeginFrameClock moves game time on
 * first, and Invoke counts its delays from that time. Callbacks can change the lists being walked,
 * so RunAfterStarts takes its list away beforehand and RunUpdates fixes its counts at the start.
 */
#include "platform/engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace kestrin {

namespace {
Engine* gCurrent = nullptr;
} // namespace

Engine::Engine(EngineConfig config)
    : config_(std::move(config)), rng_(config_.seed), life_(time_, scheduler_, sequences_, trace_),
      sequences_(time_, frame_), trace_(frame_, time_) {
    // Set before the hub is built, so that Engine::Get already works for code that runs while the
    // facilities are made.
    gCurrent = this;
    MakeHub();
}

Engine::~Engine() {
    trace_.ClearListeners(); // listeners may not outlive their owners; teardown is not an event
    // End every object while the facilities still exist.
    for (auto& g : objects())
        g->SetSurviveSceneLoads(false);
    EndSceneObjects();
    sequences_.Clear();
    EndHub();
    // A newer engine may have become current meanwhile; its pointer must stay.
    if (gCurrent == this) gCurrent = nullptr;
}

Engine& Engine::Get() {
    if (!gCurrent) throw std::logic_error("no engine is running");
    return *gCurrent;
}
Engine* Engine::TryGet() { return gCurrent; }

// ---- Random ----

int Engine::RandomRange(int lo, int hi) {
    if (hi <= lo) return lo;
    std::uint32_t span = static_cast<std::uint32_t>(hi - lo);
    // Rejection keeps the draw uniform and the same on every platform.
    std::uint32_t limit = 0xFFFFFFFFu - (0xFFFFFFFFu % span);
    std::uint32_t r;
    do
        r = static_cast<std::uint32_t>(rng_());
    while (r >= limit);
    return lo + static_cast<int>(r % span);
}

float Engine::RandomValue() {
    // The upper 24 bits fit a float exactly, and dividing by 2^24 - 1 makes both 0 and 1 possible
    // results.
    return static_cast<float>(static_cast<std::uint32_t>(rng_()) >> 8) / 16777215.0f;
}

float Engine::RandomRange(float lo, float hi) { return lo + (hi - lo) * RandomValue(); }

// ---- Frame ----

float Engine::BeginFrameClock(float realElapsed, bool away) {
    gCurrent = this;
    ++frame_;
    if (realElapsed < 0) realElapsed = 0;
    // A long stall moves the game by at most a third of a second: after 2 s at time scale 0.5,
    // deltaTime_ is about 0.167, while realtime_ still gains the full 2 s.
    unscaledDeltaTime_ = away ? 0.0f : std::min(realElapsed, 1.0f / 3.0f);
    deltaTime_ = timeHeld_ ? 0.0f : unscaledDeltaTime_ * timeScale_;
    time_ += deltaTime_;
    realtime_ += realElapsed;
    return realElapsed;
}

void Engine::RunAfterStarts() {
    if (afterStarts_.empty()) return;
    std::vector<std::function<void()>> due;
    // Swapped out first, so a callback that asks for another step neither disturbs this loop nor
    // runs again before the next frame.
    due.swap(afterStarts_);
    for (auto& f : due)
        f();
}

void Engine::RunUpdates() {
    const auto& list = life_.objects();
    std::size_t n = list.size();
    // Only what was active when the pass began: an object shown by an earlier one's step (a panel opened by
    // a key) starts its steps next frame, so the same key press does not also reach the panel's own steps.
    activeAtUpdates_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        activeAtUpdates_[i] = list[i]->activeInHierarchy();
    // Objects added during the pass lie beyond n and wait; the second bound covers a list that has
    // become shorter.
    for (std::size_t i = 0; i < n && i < list.size(); ++i) {
        GameObject* g = list[i].get();
        if (!activeAtUpdates_[i] || !g->activeInHierarchy() || g->destroyed()) continue;
        auto& comps = g->mutableComponents();
        std::size_t m = comps.size();
        for (std::size_t k = 0; k < m && k < comps.size(); ++k) {
            Component* c = comps[k].get();
            if (!c->state().started || !c->enabled() || c->destroyed()) continue;
            c->Update();
            // A step that switches its own object off also ends the turn of the components after
            // it.
            if (!g->activeInHierarchy()) break;
        }
    }
}

// ---- Objects ----

GameObject* Engine::Instantiate(GameObject& original) {
    return Instantiate(original, original.transform().position(), original.transform().rotation(), nullptr);
}

// ---- Scheduler ----

bool Engine::Invoke(Component& c, std::string_view opName, float delay, float period) {
    const OpDesc* op = c.Desc().FindOp(opName);
    // The scheduler has no argument to pass, so operations that take one are refused like unknown
    // names.
    if (!op || op->param != OpArg::Kind::None) {
        LogWarning("scheduled step \"" + std::string(opName) +
                   "\" is not an operation without arguments of " + c.ClassName() + " on object \"" +
                   c.gameObject().name + "\"");
        return false;
    }
    // A negative delay counts as 0, due at the current game time.
    scheduler_.Schedule(c, op, time_ + std::max(0.0f, delay), period);
    return true;
}

void Engine::CancelInvoke(Component& c, std::string_view op) { scheduler_.Cancel(c, op); }

bool Engine::IsInvoking(const Component& c, std::string_view op) const {
    return scheduler_.IsScheduled(c, op);
}

// ---- Sequences ----

void Engine::StartSequence(Component& c, Sequence s) { sequences_.Start(c, std::move(s)); }
void Engine::StopSequences(Component& c) { sequences_.Stop(c); }

// ---- Tags ----

void Engine::DeclareTags(const std::vector<std::string>& tags) { life_.tags().Declare(tags); }

bool Engine::IsTagDeclared(std::string_view tag) const { return life_.tags().IsDeclared(tag); }

const std::vector<GameObject*>& Engine::FindGameObjectsWithTag(std::string_view tag) const {
    return life_.tags().Find(tag);
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    auto& l = FindGameObjectsWithTag(tag);
    return l.empty() ? nullptr : l.front();
}

// ---- Log and trace ----

void Debug::Log(const Component& c, const std::string& what) {
    Engine& e = Engine::Get();
    // The line is put together only while tracing, which spares the string work otherwise.
    if (e.tracing()) e.LogInfo(c.gameObject().name + ": " + what);
}

} // namespace kestrin
