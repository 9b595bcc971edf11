#pragma once
// What the rendering facility asks of a renderer (OpenGL ES 3 in the game). Each frame the facility gathers
// the scene's state into a RenderFrame of plain data; the backend only draws it. Plain types only.
#include "platform/image_file.h"
#include "platform/mesh_file.h"
#include "platform/post_effects.h"
#include "platform/types.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

namespace kestrin {

using MeshId = Id<struct MeshTag>;
using TextureId = Id<struct TextureTag>;

// The kinds the frame's items carry, named as level files name them (their level names are in render.h).
enum class FogMode { Linear, Exponential, ExponentialSquared };
enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };
enum class LightType { Directional, Point, Spot, Area };
// How a quality level smooths edges: not at all, a cheap filter over the finished picture, or four samples
// a pixel for the 3D picture.
enum class AntiAliasing { None, Edge, Msaa4 };

struct CameraView {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
    Color background{0.19f, 0.3f, 0.47f, 1};
    bool clearColor = true;

    // The camera's matrices as every renderer and the engine's culling make them: left-handed, as the
    // engine's math is, with the field of view and clip distances held to what a projection can take.
    float ClampedFov() const { return std::clamp(fieldOfView, 1.0f, 179.0f); }
    float ClampedNear() const { return std::max(nearClip, 1e-3f); }
    float ClampedFar() const { return std::max(farClip, ClampedNear() * 1.001f); }
    glm::mat4 ViewMatrix() const {
        return glm::lookAtLH(position, position + rotation * Vector3(0, 0, 1), rotation * Vector3(0, 1, 0));
    }
    glm::mat4 Projection(float aspect) const {
        return glm::perspectiveLH_NO(glm::radians(ClampedFov()), aspect, ClampedNear(), ClampedFar());
    }
};

// The six planes of a view-projection's clip volume, normalised (a point p is inside when
// dot(plane.xyz, p) + plane.w >= 0 for all six).
inline void ClipPlanes(const glm::mat4& viewProj, glm::vec4 planes[6]) {
    glm::mat4 t = glm::transpose(viewProj);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
    for (int i = 0; i < 6; ++i)
        planes[i] /= glm::length(glm::vec3(planes[i]));
}

struct LightItem {
    LightType type = LightType::Point;
    Vector3 position{0};
    Vector3 direction{0, 0, 1};
    Color color{1, 1, 1, 1};
    float intensity = 1, range = 10, spotAngle = 30;
    bool castShadows = false;
};

struct DrawItem {
    MeshId mesh;
    glm::mat4 model{1};
    Color color{1, 1, 1, 1};
    TextureId texture;
    Color emission{0, 0, 0, 1};
    float emissionFactor = 0;
    ShadowCastingMode castMode = ShadowCastingMode::On;
    bool receiveShadows = true;
};

// A playing particle system, drawn as a stream of camera-facing puffs rising from its position.
struct ParticleItem {
    Vector3 position{0};
    float time = 0; // game time, which moves the stream
};

// A debug line in world space.
struct LineItem {
    Vector3 from{0}, to{0};
    Color color{1, 1, 1, 1};
};

struct FogParams {
    bool enabled = false;
    FogMode mode = FogMode::Linear;
    Color color{0.5f, 0.5f, 0.5f, 1};
    float density = 0.01f, start = 0, end = 300;
};

struct ShadowParams {
    int resolution = 2048; // texels a side; 0: no shadows
    float distance = 50;
    // Compared taps a shadow lookup filters, each the hardware's 2 x 2 comparison: 1 (hard-ish), 4 or 9.
    int taps = 9;
};

// The interface as textured, tinted quads in screen pixels (origin at the top left), drawn after the scene in
// order. A quad samples the single-channel atlas as coverage (flat colours sample its white texel), or, when
// it names a texture (an image's sprite, from RenderState::LoadTexture), that texture's colour and alpha
// times its own.
struct UiQuad {
    float x = 0, y = 0, w = 0, h = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    Color color{1, 1, 1, 1};
    // Pixels outside [x, y, w, h] of the clip are not drawn; a width below 0 clips nothing.
    Vector4 clip{0, 0, -1, -1};
    TextureId texture{}; // 0: the atlas
};

struct UiAtlas {
    int width = 0, height = 0;
    std::vector<std::uint8_t> coverage; // width x height, rows from the top
    std::uint64_t version = 0;          // changes whenever the pixels do, so a renderer re-uploads only then
    // The pixels that differ from version `changedSince` (0: any of them may), as a rectangle from the top
    // left: a holder of exactly that version takes only these rows and columns.
    std::uint64_t changedSince = 0;
    int changedX = 0, changedY = 0, changedW = 0, changedH = 0;
};

// The developers' inspector over everything else: triangles in screen pixels (origin at the top left), each
// draw clipped to its rect and sampling the overlay's own single-channel atlas as coverage.
struct OverlayVertex {
    float x = 0, y = 0, u = 0, v = 0;
    std::uint32_t rgba = 0xFFFFFFFFu; // red in the lowest byte, alpha in the highest
};

struct OverlayDraw {
    std::uint32_t firstIndex = 0, indexCount = 0;
    Vector4 clip{0, 0, 0, 0}; // x, y, width, height in pixels
};

struct OverlayList {
    std::vector<OverlayVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<OverlayDraw> draws;
    UiAtlas atlas;
    void Clear() {
        vertices.clear();
        indices.clear();
        draws.clear();
    }
};

struct RenderFrame {
    int width = 1280, height = 720;
    bool hasCamera = false;
    CameraView camera;
    Color ambient{0.2f, 0.2f, 0.2f, 1};
    FogParams fog;
    ShadowParams shadows;
    std::vector<LightItem> lights;
    std::vector<DrawItem> items;
    std::vector<ParticleItem> particles;
    std::vector<LineItem> lines; // drawn over the scene, only while debug lines are on
    PostParams post;
    AntiAliasing antiAliasing = AntiAliasing::None; // of the 3D picture
    int anisotropy = 1; // textures' anisotropic filtering, as far as the driver offers it
    // The 3D picture (scene, particles, lines, smoothing, post-processing) is drawn at this share of width
    // and height and scaled up to the frame; the interface and the inspector are drawn at the whole size.
    float renderScale = 1;
    std::vector<UiQuad> ui;
    UiAtlas uiAtlas;
    OverlayList overlay; // empty unless the inspector is open
};

// What drawing one frame cost the renderer: draw calls and their triangles, every call into the graphics
// library, the binds that change its state, and the bytes of buffer and image data handed to it (a mesh or
// texture loaded since the last frame counts in the next).
struct RenderCounters {
    std::uint64_t drawCalls = 0, triangles = 0, glCalls = 0;
    std::uint64_t programBinds = 0, textureBinds = 0, framebufferBinds = 0;
    std::uint64_t bytesUploaded = 0;
    std::uint64_t stateChanges() const { return programBinds + textureBinds + framebufferBinds; }
    RenderCounters operator-(const RenderCounters& o) const {
        return {drawCalls - o.drawCalls,
                triangles - o.triangles,
                glCalls - o.glCalls,
                programBinds - o.programBinds,
                textureBinds - o.textureBinds,
                framebufferBinds - o.framebufferBinds,
                bytesUploaded - o.bytesUploaded};
    }
};

class RenderBackend {
  public:
    virtual ~RenderBackend() = default;
    virtual std::string DeviceName() const = 0;
    // A mesh or an image decoded by the engine (render_assets.h); 0 when the renderer cannot take it.
    virtual MeshId UploadMesh(const MeshData& mesh) = 0;
    virtual TextureId UploadTexture(const ImageData& image) = 0;
    // False for a renderer that draws nothing: no file is decoded for it.
    virtual bool takesAssets() const { return true; }
    virtual void Draw(const RenderFrame& frame) = 0;
    // The last drawn frame as RGBA rows from the top; false when nothing was drawn.
    virtual bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) = 0;
    // The last drawn frame's cost; all zero for a renderer that draws nothing.
    virtual RenderCounters counters() const { return {}; }
};

// Draws nothing: headless runs and most tests.
class NullRenderBackend final : public RenderBackend {
  public:
    std::string DeviceName() const override { return "Null"; }
    MeshId UploadMesh(const MeshData&) override { return MeshId{}; }
    TextureId UploadTexture(const ImageData&) override { return TextureId{}; }
    bool takesAssets() const override { return false; }
    void Draw(const RenderFrame&) override {}
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
};

} // namespace kestrin
