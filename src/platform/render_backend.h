#pragma once
// What the rendering facility asks of a renderer (OpenGL ES 3 in the game). Each frame the facility gathers
// the scene's state into a RenderFrame of plain data; the backend only draws it. Plain types only.
#include "platform/post_effects.h"
#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

using MeshId = Id<struct MeshTag>;
using TextureId = Id<struct TextureTag>;

struct CameraView {
    Vector3 position{0};
    Quaternion rotation{1, 0, 0, 0};
    float fieldOfView = 60, nearClip = 0.3f, farClip = 1000;
    Color background{0.19f, 0.3f, 0.47f, 1};
    bool clearColor = true;
};

struct LightItem {
    int type = 1; // LightType: 0 directional, 1 point, 2 spot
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
    int castMode = 1; // ShadowCastingMode: 0 off, 1 on, 2 two-sided, 3 shadows only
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
    int mode = 0; // FogMode: 0 linear, 1 exponential, 2 exponential squared
    Color color{0.5f, 0.5f, 0.5f, 1};
    float density = 0.01f, start = 0, end = 300;
};

struct ShadowParams {
    int resolution = 2048; // texels a side; 0: no shadows
    float distance = 50;
    bool soft = true;
};

// The interface as textured, tinted quads in screen pixels (origin at the top left), drawn after the scene in
// order. A quad samples the single-channel atlas as coverage (flat colours sample its white texel), or, when
// it names a texture (an image's sprite, from LoadTexture), that texture's colour and alpha times its own.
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
    int antiAliasing = 0; // AntiAliasing of the 3D picture: 0 none, 1 the edge filter, 2 four samples a pixel
    int anisotropy = 1;   // textures' anisotropic filtering, as far as the driver offers it
    std::vector<UiQuad> ui;
    UiAtlas uiAtlas;
    OverlayList overlay; // empty unless the inspector is open
};

// What one mesh or image file may ask a renderer to decode, and what all the files it holds may come to
// together (content/quality.json's "budgets"). A file over any of them is refused before it is decoded.
struct AssetBudgets {
    std::uint64_t meshVertices = 1000000;        // vertices of one mesh file, every node instance counted
    std::uint64_t meshIndices = 3000000;         // triangle indices of one mesh file
    std::uint64_t nodeInstances = 10000;         // node visits in one mesh file's scene
    std::uint64_t texturePixels = 16777216;      // width x height of one image
    std::uint64_t sceneDecodedBytes = 536870912; // every decoded mesh and image a renderer holds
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
    // A built-in primitive ("box", "plane", "sphere", "capsule", "cylinder") or a glTF file under the
    // content folder; 0 with a message when it cannot be read.
    virtual MeshId LoadMesh(const std::string& nameOrPath, std::string* error) = 0;
    virtual TextureId LoadTexture(const std::string& path, std::string* error) = 0;
    // The budgets for the files read from now on; a renderer that decodes no file ignores them.
    virtual void SetBudgets(const AssetBudgets&) {}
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
    MeshId LoadMesh(const std::string&, std::string*) override { return MeshId{}; }
    TextureId LoadTexture(const std::string&, std::string*) override { return TextureId{}; }
    void Draw(const RenderFrame&) override {}
    bool ReadPixels(std::vector<std::uint8_t>&, int&, int&) override { return false; }
};

} // namespace kestrin
