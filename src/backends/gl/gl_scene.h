#pragma once
// What the scene passes share: the uploaded meshes and textures, the camera's view of the frame, and the
// view volume a pass culls against.
#include "platform/render_backend.h"

#include "backends/gl/gl_calls.h"

#include <algorithm>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace kestrin {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    glm::vec3 centre{0}; // the mesh's bounding sphere, for culling against a view
    float radius = 0;
    // A copy of a small mesh's data, for combining still items into one buffer (empty for a large mesh).
    std::vector<MeshVertex> vertices;
    std::vector<std::uint32_t> indices;
};

struct GpuTexture {
    GLuint id = 0;
};

// The renderer's meshes and textures by id (id - 1 indexes them), and the white texel for untextured items.
struct GpuAssets {
    const std::vector<GpuMesh>& meshes;
    const std::vector<GpuTexture>& textures;
    GLuint white;
    const GpuMesh* Mesh(MeshId id) const {
        if (!id || id.value > meshes.size()) return nullptr;
        return &meshes[id.value - 1];
    }
    const GpuTexture* Texture(TextureId id) const {
        if (!id || id.value > textures.size()) return nullptr;
        return &textures[id.value - 1];
    }
};

// The six planes of a view's clip volume (a point p is inside when dot(plane.xyz, p) + plane.w >= 0 for all).
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) { ClipPlanes(m, planes); }
    bool Sees(const GpuMesh& mesh, const glm::mat4& model) const {
        glm::vec3 c;
        float r;
        Sphere(mesh, model, c, r);
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
    bool SeesSphere(const glm::vec3& c, float r) const {
        for (const auto& p : planes)
            if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
        return true;
    }
    // Whether the sphere swept from c along dir for len meets the volume: a caster's shadow can fall only
    // where that sweep goes. (Plane by plane, so it may keep a few that miss, never drop one that meets.)
    bool SeesSweep(const glm::vec3& c, float r, const glm::vec3& dir, float len) const {
        for (const auto& p : planes) {
            float s0 = glm::dot(glm::vec3(p), c) + p.w, s1 = s0 + glm::dot(glm::vec3(p), dir) * len;
            if (std::max(s0, s1) < -r) return false;
        }
        return true;
    }
    static void Sphere(const GpuMesh& mesh, const glm::mat4& model, glm::vec3& c, float& r) {
        c = model * glm::vec4(mesh.centre, 1);
        float scale = std::max({glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])),
                                glm::length(glm::vec3(model[2]))});
        r = mesh.radius * scale;
    }
};

// The camera's view of the frame (a frame without a camera keeps the defaults and draws no scene).
struct SceneView {
    glm::mat4 view{1}, proj{1}, viewProj{1};
    Vector3 position{0}, forward{0, 0, 1};
    float fov = 60, aspect = 1, nearClip = 0.3f, farClip = 1000;

    // Left-handed view and projection, as the engine's math is.
    static SceneView Of(const RenderFrame& f, int w, int h) {
        SceneView v;
        v.aspect = static_cast<float>(w) / h;
        if (f.hasCamera) {
            v.position = f.camera.position;
            v.forward = f.camera.rotation * Vector3(0, 0, 1);
            v.fov = f.camera.ClampedFov();
            v.nearClip = f.camera.ClampedNear();
            v.farClip = f.camera.ClampedFar();
            v.view = f.camera.ViewMatrix();
            v.proj = f.camera.Projection(static_cast<float>(w) / static_cast<float>(h));
        }
        v.viewProj = v.proj * v.view;
        return v;
    }
};

} // namespace kestrin
