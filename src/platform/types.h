#pragma once
// Plain types shared by the engine and its backends: GLM only, no engine classes.
#include "platform/math.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <vector>

namespace kestrin {

// A backend's handle for one of its things; 0 means none. The tag keeps a collider id from being passed where
// an agent id is expected.
template <typename Tag> struct Id {
    std::uint32_t value = 0;
    constexpr Id() = default;
    constexpr explicit Id(std::uint32_t v) : value(v) {}
    constexpr explicit operator bool() const { return value != 0; }
    constexpr auto operator<=>(const Id&) const = default;
};

using ColliderId = Id<struct ColliderTag>;
using AgentId = Id<struct AgentTag>;

// A collider's shape in its body's frame.
struct ShapeDesc {
    enum class Kind { Box, Sphere, Capsule, Mesh } kind = Kind::Box;
    Vector3 center{0}; // local offset of the shape from the body pose
    // box: full edge lengths, already scaled (a negative scale mirrors; its sign is dropped)
    Vector3 size{1};
    float radius = 0.5f;                // sphere, capsule
    float height = 2.0f;                // capsule: full height including the caps, along local Y
    std::vector<Vector3> vertices;      // mesh: world-scaled local coordinates
    std::vector<std::uint32_t> indices; // mesh: three per triangle
};

// The nearest hit of a ray: the collider's user value (the engine's collider), point, normal, distance.
struct RayHit {
    std::uintptr_t user = 0;
    Vector3 point{0};
    Vector3 normal{0};
    float distance = 0;
};

struct NavBakeSettings {
    float agentRadius = 0.5f, agentHeight = 2.0f, agentClimb = 0.4f, agentSlope = 45.0f;
    float cellSize = 0.2f, cellHeight = 0.1f;
};

struct NavAgentParams {
    float radius = 0.5f, height = 2.0f, speed = 3.5f, acceleration = 8.0f, angularSpeed = 120.0f;
    float stoppingDistance = 0.0f;
    bool autoBraking = true;
};

} // namespace kestrin

template <typename Tag> struct std::hash<kestrin::Id<Tag>> {
    std::size_t operator()(kestrin::Id<Tag> id) const noexcept {
        return std::hash<std::uint32_t>{}(id.value);
    }
};
