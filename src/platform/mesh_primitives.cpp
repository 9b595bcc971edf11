// The built-in primitive meshes, made in code.
#include "platform/mesh_file.h"

#include <cmath>

namespace kestrin {

namespace {

constexpr float kPi = 3.14159265358979f;

void Quad(MeshData& m, glm::vec3 o, glm::vec3 du, glm::vec3 dv, glm::vec3 n) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    const glm::vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const glm::vec3 p[4] = {o, o + du, o + du + dv, o + dv};
    for (int i = 0; i < 4; ++i)
        m.vertices.push_back({p[i].x, p[i].y, p[i].z, n.x, n.y, n.z, uv[i].x, uv[i].y});
    // Every face below has du x dv against n: in a left-handed world the corners in order o, o+du,
    // o+du+dv, o+dv then run counter-clockwise seen from the side n points to.
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        m.indices.push_back(base + i);
}

void Box(MeshData& m) {
    const float h = 0.5f;
    Quad(m, {-h, -h, -h}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}); // front (-Z)
    Quad(m, {h, -h, h}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1});   // back (+Z)
    Quad(m, {h, -h, -h}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0});   // right
    Quad(m, {-h, -h, h}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}); // left
    Quad(m, {-h, h, -h}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0});   // top
    Quad(m, {-h, -h, h}, {1, 0, 0}, {0, 0, -1}, {0, -1, 0}); // bottom
}

// A surface of revolution about Y: ring r(t) at height y(t), t from bottom (0) to top (1).
template <typename Profile> void Lathe(MeshData& m, int segments, int rings, Profile profile) {
    auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int j = 0; j <= rings; ++j) {
        float t = static_cast<float>(j) / static_cast<float>(rings);
        float r, y, nr, ny;
        profile(t, r, y, nr, ny);
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
            float c = std::cos(a), s = std::sin(a);
            m.vertices.push_back({r * c, y, r * s, nr * c, ny, nr * s, static_cast<float>(i) / segments, t});
        }
    }
    auto row = static_cast<std::uint32_t>(segments + 1);
    for (int j = 0; j < rings; ++j)
        for (int i = 0; i < segments; ++i) {
            std::uint32_t a = base + static_cast<std::uint32_t>(j) * row + static_cast<std::uint32_t>(i);
            std::uint32_t b = a + 1, c = a + row, d = a + row + 1;
            // Angle grows from +X toward +Z, which turns clockwise seen from outside in a left-handed
            // world; the winding below makes the outside the front.
            for (std::uint32_t k : {a, b, d, a, d, c})
                m.indices.push_back(k);
        }
}

void Disc(MeshData& m, int segments, float y, float r, bool up) {
    auto centre = static_cast<std::uint32_t>(m.vertices.size());
    float ny = up ? 1.0f : -1.0f;
    m.vertices.push_back({0, y, 0, 0, ny, 0, 0.5f, 0.5f});
    for (int i = 0; i <= segments; ++i) {
        float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        m.vertices.push_back({r * std::cos(a), y, r * std::sin(a), 0, ny, 0, 0.5f + 0.5f * std::cos(a),
                              0.5f + 0.5f * std::sin(a)});
    }
    for (int i = 0; i < segments; ++i) {
        std::uint32_t a = centre + 1 + static_cast<std::uint32_t>(i), b = a + 1;
        if (up) {
            for (std::uint32_t k : {centre, a, b})
                m.indices.push_back(k);
        } else {
            for (std::uint32_t k : {centre, b, a})
                m.indices.push_back(k);
        }
    }
}

} // namespace

bool MakePrimitive(const std::string& name, MeshData& m) {
    m = {};
    if (name == "box" || name == "cube") {
        Box(m);
    } else if (name == "plane") {
        Quad(m, {-5, 0, -5}, {10, 0, 0}, {0, 0, 10}, {0, 1, 0});
    } else if (name == "sphere") {
        Lathe(m, 32, 16, [](float t, float& r, float& y, float& nr, float& ny) {
            float phi = kPi * (t - 0.5f);
            nr = std::cos(phi);
            ny = std::sin(phi);
            r = 0.5f * nr;
            y = 0.5f * ny;
        });
    } else if (name == "capsule") {
        // Two half spheres of radius 0.5 joined by a straight part: 2 high in all.
        Lathe(m, 24, 18, [](float t, float& r, float& y, float& nr, float& ny) {
            if (t < 1.0f / 3) {
                float phi = kPi * 0.5f * (t * 3 - 1);
                nr = std::cos(phi), ny = std::sin(phi);
                r = 0.5f * nr, y = -0.5f + 0.5f * ny;
            } else if (t > 2.0f / 3) {
                float phi = kPi * 0.5f * ((t - 2.0f / 3) * 3);
                nr = std::cos(phi), ny = std::sin(phi);
                r = 0.5f * nr, y = 0.5f + 0.5f * ny;
            } else {
                nr = 1, ny = 0, r = 0.5f, y = -0.5f + (t - 1.0f / 3) * 3;
            }
        });
    } else if (name == "cylinder") {
        Lathe(m, 24, 1, [](float t, float& r, float& y, float& nr, float& ny) {
            r = 0.5f, y = -1 + 2 * t, nr = 1, ny = 0;
        });
        Disc(m, 24, 1, 0.5f, true);
        Disc(m, 24, -1, 0.5f, false);
    } else {
        return false;
    }
    FitBounds(m);
    return true;
}

bool IsPrimitive(const std::string& name) {
    for (const char* p : {"box", "cube", "plane", "sphere", "capsule", "cylinder"})
        if (name == p) return true;
    return false;
}

void FitBounds(MeshData& mesh) {
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (const auto& v : mesh.vertices) {
        lo = glm::min(lo, glm::vec3(v.px, v.py, v.pz));
        hi = glm::max(hi, glm::vec3(v.px, v.py, v.pz));
    }
    mesh.centre = (lo + hi) * 0.5f;
    mesh.radius = 0;
    for (const auto& v : mesh.vertices)
        mesh.radius = std::max(mesh.radius, glm::length(glm::vec3(v.px, v.py, v.pz) - mesh.centre));
}

} // namespace kestrin
