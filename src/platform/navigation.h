#pragma once
// Navigation facility: a navigation mesh baked at scene load from the static colliders, and agents on it.
#include "platform/engine_system.h"
#include "platform/nav_backend.h"
#include "platform/object.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kestrin {

class Engine;

class NavAgent : public Component {
    KESTRIN_COMPONENT(NavAgent)
  public:
    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
    float radius = 0.5f;
    float height = 2.0f;
    bool updateRotation = true;

    // Calls on a disabled agent change nothing.
    bool SetDestination(const Vector3& target);
    Vector3 destination() const;
    float remainingDistance() const;
    bool pathPending() const;
    bool hasPath() const;
    Vector3 velocity() const;
    bool isStopped() const { return stopped_; }
    void SetStopped(bool s);
    void ResetPath();
    void Warp(const Vector3& p);
    bool isOnNavMesh() const { return static_cast<bool>(id_); }
    // Speed and the other settings are read each frame, so level code may change them at any time.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Engine internals.
    void AfterStep(float dt);
    void Attach();
    void Detach();
    AgentId backendId() const { return id_; }

  private:
    NavAgentParams Params() const;
    AgentId id_;
    bool stopped_ = false;
    Vector3 pendingDestination_{0};
    bool hasPendingDestination_ = false;
};

class NavigationSystem : public EngineSystem {
  public:
    // The engine's live objects are what a bake reads.
    explicit NavigationSystem(Engine& engine) : engine_(engine) {}
    void SetBackend(std::unique_ptr<NavBackend> b) { backend_ = std::move(b); }
    NavBackend* backend() const { return backend_.get(); }
    NavBakeSettings bakeSettings;
    // Bakes from the static colliders of the live objects; reported through the log on failure.
    bool Bake();
    void Register(NavAgent* a);
    void Unregister(NavAgent* a);
    void FrameNavigation(float dt) override;
    void SceneLoaded() override { Bake(); }
    std::size_t agentCount() const { return agents_.size(); }
    const std::vector<NavAgent*>& agents() const { return agents_; }

  private:
    Engine& engine_;
    std::unique_ptr<NavBackend> backend_;
    std::vector<NavAgent*> agents_;
};

} // namespace kestrin
