/*
 * Does rotation and angle arithmetic on glm types, with angles taken and returned in degrees and
 * turned into radians for the trigonometry. Euler and EulerAngles are a pair and must keep the
 * same axis order. RotateTowards is built on Angle and Slerp, LerpAngle on DeltaAngle, and
 * LookRotation falls back on FromToRotation. The functions keep no state, and small thresholds
 * catch near-zero lengths and angles before a division.
 */
#include "platform/math.h"

namespace kestrin {

Quaternion Euler(float x, float y, float z) {
    Quaternion qx = glm::angleAxis(x * kDeg2Rad, Vector3(1, 0, 0));
    Quaternion qy = glm::angleAxis(y * kDeg2Rad, Vector3(0, 1, 0));
    Quaternion qz = glm::angleAxis(z * kDeg2Rad, Vector3(0, 0, 1));
    // Applied to a vector, this turns about z first, then x, then y.
    return qy * qx * qz;
}

static float Wrap360(float a) {
    a = std::fmod(a, 360.0f);
    // fmod keeps the sign, so -90 becomes 270. A tiny negative angle would round to 360 here,
    // which the next line folds to 0.
    if (a < 0) a += 360.0f;
    if (a >= 359.9999f) a = 0;
    return a;
}

Vector3 EulerAngles(const Quaternion& qIn) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // For R = Ry Rx Rz, element (row 1, col 2) is -sin(x).
    float sx = -m[2][1];
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: fold the roll into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quaternion LookRotation(const Vector3& f, const Vector3& up) {
    float len = glm::length(f);
    if (len < 1e-6f) return Quaternion(1, 0, 0, 0);
    Vector3 forward = f / len;
    Vector3 right = glm::cross(up, forward);
    float rl = glm::length(right);
    // With up parallel to forward the cross product vanishes, so the shortest turn from +z decides
    // the roll.
    if (rl < 1e-6f) return FromToRotation(Vector3(0, 0, 1), forward);
    right /= rl;
    Vector3 upv = glm::cross(forward, right);
    glm::mat3 m(right, upv, forward);
    return glm::normalize(glm::quat_cast(m));
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float t) {
    t = Clamp01(t);
    // q and -q are the same rotation; flipping one takes the shorter way round.
    Quaternion bb = glm::dot(a, b) < 0 ? -b : b;
    return glm::normalize(glm::slerp(a, bb, t));
}

Quaternion AngleAxis(float degrees, const Vector3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

Quaternion FromToRotation(const Vector3& from, const Vector3& to) {
    Vector3 a = Normalized(from), b = Normalized(to);
    float d = glm::dot(a, b);
    if (d > 0.999999f) return Quaternion(1, 0, 0, 0);
    // Opposite vectors leave both the cross product and 1 + d near zero, so a half turn about a
    // perpendicular axis is built instead; the Y axis steps in when a lies along X.
    if (d < -0.999999f) {
        Vector3 axis = glm::cross(Vector3(1, 0, 0), a);
        if (glm::length(axis) < 1e-6f) axis = glm::cross(Vector3(0, 1, 0), a);
        return glm::angleAxis(glm::pi<float>(), Normalized(axis));
    }
    Vector3 c = glm::cross(a, b);
    return glm::normalize(Quaternion(1 + d, c.x, c.y, c.z));
}

float Angle(const Quaternion& a, const Quaternion& b) {
    float d = std::min(std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

float Angle(const Vector3& a, const Vector3& b) {
    float la = glm::length(a), lb = glm::length(b);
    if (la < 1e-9f || lb < 1e-9f) return 0;
    return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.0f, 1.0f)) * kRad2Deg;
}

Quaternion RotateTowards(const Quaternion& from, const Quaternion& to, float maxDegrees) {
    float angle = Angle(from, to);
    if (angle <= 1e-4f) return to;
    return Slerp(from, to, std::min(1.0f, maxDegrees / angle));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 MoveTowards(const Vector3& current, const Vector3& target, float maxDelta) {
    Vector3 d = target - current;
    float l = glm::length(d);
    if (l <= maxDelta || l < 1e-9f) return target;
    return current + d / l * maxDelta;
}

// Gives the shorter signed way from a to b, between -180 and 180: from 350 to 10, -340 becomes 20.
float DeltaAngle(float a, float b) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
}

// The result isn't wrapped: halfway from 350 to 10 is 360, not 0.
float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

} // namespace kestrin
