// The engine's navigation facility on the Detour world.
#include "backends/detour/nav_world.h"
#include "platform/navigation.h"

namespace kestrin {

namespace {
// Used for both adding and updating an agent, so the two translate alike. Fields of
// detour::AgentParams that are not assigned here keep their defaults.
detour::AgentParams Convert(const NavAgentParams& p) {
    detour::AgentParams a;
    a.radius = p.radius;
    a.height = p.height;
    a.speed = p.speed;
    a.acceleration = p.acceleration;
    a.angularSpeed = p.angularSpeed;
    a.stoppingDistance = p.stoppingDistance;
    a.autoBraking = p.autoBraking;
    return a;
}

// Forwards to one owned world, converting the bake settings and agent parameters and passing ids,
// vectors and results through as they are. Agent ids are issued by that world and mean nothing to
// another adapter.
class DetourNavigation : public NavBackend {
  public:
    // Only the settings are converted; the vertices and indices go on by reference, without a copy
    // here. The result and the error pointer are likewise handed through, so success and its
    // message are decided by the world.
    bool Build(const std::vector<Vector3>& v, const std::vector<std::uint32_t>& i, const NavBakeSettings& s,
               std::string* error) override {
        detour::NavBuildSettings b;
        b.agentRadius = s.agentRadius;
        b.agentHeight = s.agentHeight;
        b.agentClimb = s.agentClimb;
        b.agentSlope = s.agentSlope;
        b.cellSize = s.cellSize;
        b.cellHeight = s.cellHeight;
        return world_.Build(v, i, b, error);
    }
    bool HasMesh() const override { return world_.HasMesh(); }
    int AddAgent(const Vector3& p, const NavAgentParams& a) override {
        return world_.AddAgent(p, Convert(a));
    }
    void RemoveAgent(int id) override { world_.RemoveAgent(id); }
    // Hands over a complete set, so a caller changing one value, such as speed, has to fill in the
    // other fields too.
    void SetParams(int id, const NavAgentParams& a) override { world_.SetParams(id, Convert(a)); }
    bool SetDestination(int id, const Vector3& t) override { return world_.SetDestination(id, t); }
    Vector3 Destination(int id) const override { return world_.Destination(id); }
    void Step(float dt) override { world_.Step(dt); }
    Vector3 Position(int id) const override { return world_.Position(id); }
    Vector3 Velocity(int id) const override { return world_.Velocity(id); }
    void Warp(int id, const Vector3& p) override { world_.Warp(id, p); }
    float RemainingDistance(int id) const override { return world_.RemainingDistance(id); }
    bool PathPending(int id) const override { return world_.PathPending(id); }
    bool HasPath(int id) const override { return world_.HasPath(id); }
    void SetEnabled(int id, bool on) override { world_.SetEnabled(id, on); }
    void Stop(int id) override { world_.Stop(id); }
    void Resume(int id) override { world_.Resume(id); }

  private:
    detour::NavWorld world_;
};
} // namespace

// The caller owns the result, and each call builds a separate world with no agents in common.
std::unique_ptr<NavBackend> MakeDetourNavigation() { return std::make_unique<DetourNavigation>(); }

} // namespace kestrin
