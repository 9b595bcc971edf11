#pragma once
// Level triangles for the navigation tests: a floor and solid boxes on it, faces wound outwards.
#include "backends/detour/nav_world.h"

#include <cstdint>
#include <vector>

namespace kestrin::detour::testing {

struct TestLevel {
    std::vector<glm::vec3> vertices;
    std::vector<std::uint32_t> indices;

    // Two triangles a-b-c and a-c-d, turned so that their normal points away from inside.
    void Quad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, const glm::vec3& inside) {
        if (glm::dot(glm::cross(b - a, c - a), a - inside) < 0) std::swap(b, d);
        auto base = std::uint32_t(vertices.size());
        vertices.insert(vertices.end(), {a, b, c, d});
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }

    TestLevel& Floor(float half) {
        Quad({-half, 0, -half}, {-half, 0, half}, {half, 0, half}, {half, 0, -half}, {0, -1, 0});
        return *this;
    }

    TestLevel& Box(const glm::vec3& lo, const glm::vec3& hi) {
        glm::vec3 c = (lo + hi) * 0.5f;
        glm::vec3 p[8];
        for (int i = 0; i < 8; ++i)
            p[i] = {i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        Quad(p[0], p[1], p[3], p[2], c); // z = lo
        Quad(p[4], p[5], p[7], p[6], c); // z = hi
        Quad(p[0], p[1], p[5], p[4], c); // y = lo
        Quad(p[2], p[3], p[7], p[6], c); // y = hi
        Quad(p[0], p[2], p[6], p[4], c); // x = lo
        Quad(p[1], p[3], p[7], p[5], c); // x = hi
        return *this;
    }
};

} // namespace kestrin::detour::testing
