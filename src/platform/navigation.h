#pragma once
// Navigation facility: a navigation mesh baked at scene load from the static colliders, and agents on it.
#include "platform/engine.h"

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kestrin {

struct NavBakeSettings {
    float agentRadius = 0.5f, agentHeight = 2.0f, agentClimb = 0.4f, agentSlope = 45.0f;
    float cellSize = 0.2f, cellHeight = 0.1f;
};

struct NavAgentParams {
    float radius = 0.5f, height = 2.0f, speed = 3.5f, acceleration = 8.0f, angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
};

class NavBackend {
  public:
    virtual ~NavBackend() = default;
    virtual bool Build(const std::vector<Vector3>& vertices, const std::vector<std::uint32_t>& indices,
                       const NavBakeSettings&, std::string* error) = 0;
    virtual bool HasMesh() const = 0;
    virtual int AddAgent(const Vector3& pos, const NavAgentParams&) = 0;
    virtual void RemoveAgent(int id) = 0;
    virtual void SetParams(int id, const NavAgentParams&) = 0;
    virtual bool SetDestination(int id, const Vector3& target) = 0;
    virtual Vector3 Destination(int id) const = 0;
    virtual void Step(float dt) = 0;
    virtual Vector3 Position(int id) const = 0;
    virtual Vector3 Velocity(int id) const = 0;
    virtual void Warp(int id, const Vector3& pos) = 0;
    virtual float RemainingDistance(int id) const = 0;
    virtual bool PathPending(int id) const = 0;
    virtual bool HasPath(int id) const = 0;
    virtual void SetEnabled(int id, bool on) = 0;
    virtual void Stop(int id) = 0;
    virtual void Resume(int id) = 0;
};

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
    bool isOnNavMesh() const { return id_ >= 0; }
    // Speed and the other settings are read each frame, so level code may change them at any time.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // Engine internals.
    void AfterStep(float dt);
    void Attach();
    void Detach();
    int backendId() const { return id_; }

  private:
    NavAgentParams Params() const;
    int id_ = -1;
    bool stopped_ = false;
    Vector3 pendingDestination_{0};
    bool hasPendingDestination_ = false;
};

class NavigationSystem : public EngineSystem {
  public:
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

  private:
    std::unique_ptr<NavBackend> backend_;
    std::vector<NavAgent*> agents_;
};

} // namespace kestrin
