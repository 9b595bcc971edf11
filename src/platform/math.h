#pragma once
// Engine math: GLM underneath, degrees at the API, left-handed (+X right, +Y up, +Z forward).
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace kestrin {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    friend bool operator==(const Color&, const Color&) = default;
};

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

// R = Ry * Rx * Rz: z is applied first, then x, then y.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }
// Euler angles in degrees, each in [0, 360), the inverse of Euler for the same order.
Vector3 EulerAngles(const Quaternion& q);
Quaternion LookRotation(const Vector3& forward, const Vector3& up = Vector3(0, 1, 0));
Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t);
Quaternion AngleAxis(float degrees, const Vector3& axis);
Quaternion FromToRotation(const Vector3& from, const Vector3& to);
// Turns from toward to by at most maxDegrees.
Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees);
float Angle(const Quaternion& a, const Quaternion& b);
float Angle(const Vector3& a, const Vector3& b);

inline float Clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
// The fade every component uses: value + (target - value) * t with t held in [0, 1].
inline float Fade(float value, float target, float t) { return value + (target - value) * Clamp01(t); }
inline Vector3 Fade(const Vector3& value, const Vector3& target, float t) {
    return value + (target - value) * Clamp01(t);
}
inline Color Fade(const Color& v, const Color& t, float k) {
    k = Clamp01(k);
    return {v.r + (t.r - v.r) * k, v.g + (t.g - v.g) * k, v.b + (t.b - v.b) * k, v.a + (t.a - v.a) * k};
}
inline float Lerp(float a, float b, float t) { return Fade(a, b, t); }
inline Vector3 Lerp(const Vector3& a, const Vector3& b, float t) { return Fade(a, b, t); }
float MoveTowards(float current, float target, float maxDelta);
Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta);
float LerpAngle(float a, float b, float t);
float DeltaAngle(float a, float b);

inline float Distance(const Vector3& a, const Vector3& b) { return glm::length(a - b); }
inline float SqrMagnitude(const Vector3& v) { return glm::dot(v, v); }
inline Vector3 Normalized(const Vector3& v) {
    float l = glm::length(v);
    return l > 1e-6f ? v / l : Vector3(0);
}
inline Vector3 ClampMagnitude(const Vector3& v, float max) {
    float l = glm::length(v);
    return l > max && l > 0 ? v * (max / l) : v;
}

// Axis-aligned box in world space.
struct Bounds {
    Vector3 center{0};
    Vector3 extents{0}; // half sizes
    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    bool Contains(const Vector3& p) const {
        return glm::all(glm::lessThanEqual(min(), p)) && glm::all(glm::lessThanEqual(p, max()));
    }
};

} // namespace kestrin
