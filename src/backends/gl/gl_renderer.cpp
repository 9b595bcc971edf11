// Forward renderer on OpenGL ES 3.0: one shadow map for the main light, up to eight lights per frame,
// fog, the camera's background; everything is drawn into the renderer's own framebuffer.
#include "backends/gl/gl_renderer.h"

#include "backends/gl/antialias_pass.h"
#include "backends/gl/gl_assets.h"
#include "backends/gl/gl_colour.h"
#include "backends/gl/gl_program.h"
#include "backends/gl/gl_shaders.h"
#include "backends/gl/overlay_pass.h"
#include "backends/gl/post_pass.h"
#include "backends/gl/ui_pass.h"
#include "platform/engine.h"

#include "backends/gl/gl_calls.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include <stb_image_write.h>

namespace kestrin {

namespace {

namespace fs = std::filesystem;

#ifndef GL_TIME_ELAPSED_EXT
#define GL_TIME_ELAPSED_EXT 0x88BF
#endif
#ifndef GL_GPU_DISJOINT_EXT
#define GL_GPU_DISJOINT_EXT 0x8FBB
#endif
using GetQueryObjectUi64 = void (*)(GLuint, GLenum, std::uint64_t*);
constexpr GLenum kTextureMaxAnisotropy = 0x84FE, kMaxAnisotropy = 0x84FF;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    glm::vec3 centre{0}; // the mesh's bounding sphere, for culling against a view
    float radius = 0;
};

// The six planes of a view's clip volume (a point p is inside when dot(plane.xyz, p) + plane.w >= 0 for all).
struct Frustum {
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
        for (auto& p : planes)
            p /= glm::length(glm::vec3(p));
    }
    bool Sees(const GpuMesh& mesh, const glm::mat4& model) const {
        glm::vec3 c;
        float r;
        Sphere(mesh, model, c, r);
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

struct GpuTexture {
    GLuint id = 0;
};

// Left-handed view and projection, as the engine's math is.
glm::mat4 ViewMatrix(const Vector3& pos, const Quaternion& rot) {
    return glm::lookAtLH(pos, pos + rot * Vector3(0, 0, 1), rot * Vector3(0, 1, 0));
}

class GlRenderer final : public GlRenderBackend {
  public:
    GlRenderer(std::unique_ptr<GlContext> ctx, std::string contentDir)
        : ctx_(std::move(ctx)), content_(std::move(contentDir)) {}

    ~GlRenderer() override {
        if (!ctx_->MakeCurrent()) return;
        ui_.Shutdown();
        overlay_.Shutdown();
        aa_.Shutdown();
        post_.Shutdown();
        for (auto& m : meshes_) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        for (auto& t : textures_)
            glDeleteTextures(1, &t.id);
        glDeleteTextures(1, &white_);
        glDeleteProgram(lit_.program);
        glDeleteProgram(depth_.program);
        glDeleteBuffers(1, &instanceVbo_);
        glDeleteBuffers(1, &litInstanceVbo_);
        glDeleteProgram(particles_.program);
        glDeleteVertexArrays(1, &emptyVao_);
        glDeleteProgram(lineProgram_);
        glDeleteVertexArrays(1, &lineVao_);
        glDeleteBuffers(1, &lineVbo_);
        DeleteTargets();
        DeleteShadowMap();
        if (dummyShadow_) glDeleteTextures(1, &dummyShadow_);
        if (query_) glDeleteQueries(1, &query_);
    }

    bool Init(std::string* error) {
        if (!ctx_->MakeCurrent()) {
            if (error) *error = "the GL context cannot be made current";
            return false;
        }
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        device_ = std::string(ctx_->gles() ? "OpenGL ES 3.0" : "OpenGL 3.3") + " (" +
                  (renderer ? renderer : "?") + ", " + (version ? version : "?") + ")";
        std::string header = gl::VersionHeader(ctx_->gles());
        std::string log;
        lit_.program = gl::LinkProgram(header, gl::kLitVertex, gl::kLitFragment, log);
        if (!lit_.program) {
            if (error) *error = "the lit shader does not build: " + log;
            return false;
        }
        depth_.program = gl::LinkProgram(header, gl::kDepthVertex, gl::kDepthFragment, log);
        if (!depth_.program) {
            if (error) *error = "the depth shader does not build: " + log;
            return false;
        }
        particles_.program = gl::LinkProgram(header, gl::kParticleVertex, gl::kParticleFragment, log);
        if (!particles_.program) {
            if (error) *error = "the particle shader does not build: " + log;
            return false;
        }
        glGenVertexArrays(1, &emptyVao_);
        glGenBuffers(1, &instanceVbo_);
        glGenBuffers(1, &litInstanceVbo_);
        lineProgram_ = gl::LinkProgram(header, gl::kLineVertex, gl::kLineFragment, log);
        if (!lineProgram_) {
            if (error) *error = "the line shader does not build: " + log;
            return false;
        }
        lineViewProj_ = glGetUniformLocation(lineProgram_, "uViewProj");
        glGenVertexArrays(1, &lineVao_);
        glGenBuffers(1, &lineVbo_);
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(12));
        glBindVertexArray(0);
        FindUniforms();
        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        const unsigned char px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Timer queries: core on desktop GL 3.3, an extension on ES.
        GLint n = 0;
        glGetIntegerv(GL_NUM_EXTENSIONS, &n);
        bool timer = !ctx_->gles();
        halfFloatTargets_ = !ctx_->gles(); // colour-renderable in desktop GL 3.3 core
        for (GLint i = 0; i < n; ++i) {
            const char* e =
                reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (e && std::strcmp(e, "GL_EXT_disjoint_timer_query") == 0) timer = true;
            if (e && (std::strcmp(e, "GL_EXT_texture_filter_anisotropic") == 0 ||
                      std::strcmp(e, "GL_ARB_texture_filter_anisotropic") == 0))
                glGetFloatv(kMaxAnisotropy, &maxAnisotropy_);
            if (e && (std::strcmp(e, "GL_EXT_color_buffer_float") == 0 ||
                      std::strcmp(e, "GL_EXT_color_buffer_half_float") == 0))
                halfFloatTargets_ = true;
        }
        if (timer) {
            getQueryUi64_ = reinterpret_cast<GetQueryObjectUi64>(
                ctx_->GetProc(ctx_->gles() ? "glGetQueryObjectui64vEXT" : "glGetQueryObjectui64v"));
            if (getQueryUi64_) glGenQueries(1, &query_);
        }
        return true;
    }

    std::string DeviceName() const override { return device_; }

    void SetBudgets(const AssetBudgets& budgets) override { budgets_ = budgets; }

    MeshId LoadMesh(const std::string& nameOrPath, std::string* error) override {
        const std::string& name = nameOrPath.empty() ? std::string("box") : nameOrPath;
        gl::MeshData data;
        // Files are known by their resolved path, so one file is decoded once however it is spelt.
        std::string key = name;
        bool primitive = gl::MakePrimitive(name, data);
        if (!primitive) {
            std::string ext = fs::path(name).extension().string();
            if (ext != ".gltf" && ext != ".glb") {
                if (error)
                    *error = "mesh \"" + name +
                             "\": neither a built-in primitive (box, plane, sphere, capsule, cylinder) nor a "
                             ".gltf or .glb file";
                return MeshId{};
            }
            if (!gl::ResolveAssetPath(content_, name, key, error)) return MeshId{};
        }
        if (auto it = meshByKey_.find(key); it != meshByKey_.end()) return it->second;
        if (!primitive && !gl::LoadGltf(content_, name, budgets_, BytesLeft(), data, error)) return MeshId{};
        if (!ctx_->MakeCurrent()) return MeshId{};
        GpuMesh m;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(gl::Vertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * 4),
                     data.indices.data(), GL_STATIC_DRAW);
        auto stride = static_cast<GLsizei>(sizeof(gl::Vertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(12));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(24));
        glBindVertexArray(0);
        m.count = static_cast<GLsizei>(data.indices.size());
        glm::vec3 lo(1e30f), hi(-1e30f);
        for (const auto& v : data.vertices) {
            lo = glm::min(lo, glm::vec3(v.px, v.py, v.pz));
            hi = glm::max(hi, glm::vec3(v.px, v.py, v.pz));
        }
        m.centre = (lo + hi) * 0.5f;
        for (const auto& v : data.vertices)
            m.radius = std::max(m.radius, glm::length(glm::vec3(v.px, v.py, v.pz) - m.centre));
        meshes_.push_back(m);
        MeshId id{static_cast<std::uint32_t>(meshes_.size())};
        meshByKey_[key] = id;
        if (!primitive) decodedBytes_ += data.vertices.size() * sizeof(gl::Vertex) + data.indices.size() * 4;
        return id;
    }

    TextureId LoadTexture(const std::string& path, std::string* error) override {
        std::string key;
        if (!gl::ResolveAssetPath(content_, path, key, error)) return TextureId{};
        if (auto it = textureByKey_.find(key); it != textureByKey_.end()) return it->second;
        gl::ImageData img;
        if (!gl::LoadImage(content_, path, budgets_, BytesLeft(), img, error)) return TextureId{};
        if (!ctx_->MakeCurrent()) return TextureId{};
        GpuTexture t;
        glGenTextures(1, &t.id);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     img.rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        textures_.push_back(t);
        TextureId id{static_cast<std::uint32_t>(textures_.size())};
        textureByKey_[key] = id;
        decodedBytes_ += img.rgba.size();
        return id;
    }

    void Draw(const RenderFrame& f) override {
        DrawScene(f);
        // Whatever reached GL since the last frame (loads in between too) is this frame's cost.
        RenderCounters now = gGlCounts;
        stats_.counters = now - countedUntil_;
        countedUntil_ = now;
    }
    RenderCounters counters() const override { return stats_.counters; }

    void DrawScene(const RenderFrame& f) {
        stats_ = {};
        if (!ctx_->MakeCurrent()) return;
        int w = std::max(1, f.width), h = std::max(1, f.height);
        EnsureTargets(w, h);

        // Camera.
        glm::mat4 view(1), proj(1);
        Vector3 camPos(0), camFwd(0, 0, 1);
        float fov = 60, nearClip = 0.3f, farClip = 1000;
        if (f.hasCamera) {
            camPos = f.camera.position;
            camFwd = f.camera.rotation * Vector3(0, 0, 1);
            fov = std::clamp(f.camera.fieldOfView, 1.0f, 179.0f);
            nearClip = std::max(f.camera.nearClip, 1e-3f);
            farClip = std::max(f.camera.farClip, nearClip * 1.001f);
            view = ViewMatrix(camPos, f.camera.rotation);
            proj = glm::perspectiveLH_NO(glm::radians(fov), static_cast<float>(w) / static_cast<float>(h),
                                         nearClip, farClip);
        }
        glm::mat4 viewProj = proj * view;

        // Lights: directional ones first, then the nearest to the camera, at most eight.
        PickLights(f, camPos);
        int shadowLight = -1;
        glm::mat4 shadowMatrix(0);
        if (f.hasCamera && f.shadows.resolution > 0 && mainLight_ >= 0) {
            const LightItem& L = f.lights[static_cast<std::size_t>(mainLight_)];
            for (int i = 0; i < lightCount_; ++i)
                if (lightIndex_[i] == mainLight_) shadowLight = i;
            if (shadowLight >= 0) {
                shadowMatrix =
                    ShadowPass(f, L, camPos, camFwd, view, fov, static_cast<float>(w) / h, nearClip, farClip);
            }
        }

        // Main pass: into the post-processing's picture while an effect is on, else straight to the target.
        GLuint sceneFbo = fbo_;
        bool post = f.hasCamera && f.post.any() && PostReady();
        if (post) sceneFbo = post_.SceneTarget(w, h, depthRb_);
        // Smoothed edges by quality level: the 3D pass may draw into the anti-aliasing's own target.
        GLuint drawFbo = sceneFbo;
        if (f.hasCamera && f.antiAliasing != AntiAliasPass::kNone && AntiAliasReady())
            drawFbo = aa_.Target(f.antiAliasing, sceneFbo, post && post_.hdr() ? GL_RGBA16F : GL_RGBA8, w, h);
        ApplyAnisotropy(f.anisotropy);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
        glViewport(0, 0, w, h);
        Color bg = f.hasCamera ? f.camera.background : Color(0, 0, 0, 1);
        // Into a half-float picture the post-processing maps the light to the screen; anywhere else the lit
        // pass does. Colours given on screen terms (background, fog, puffs) are written so they come out as
        // given either way.
        linearOut_ = post && post_.hdr();
        if (linearOut_)
            bg = Color(gl::ExposedLinearFor(bg.r), gl::ExposedLinearFor(bg.g), gl::ExposedLinearFor(bg.b), 1);
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClearDepthf(1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (f.hasCamera) {
            glUseProgram(lit_.program);
            glUniformMatrix4fv(lit_.viewProj, 1, GL_FALSE, &viewProj[0][0]);
            glUniformMatrix4fv(lit_.shadowMatrix, 1, GL_FALSE, &shadowMatrix[0][0]);
            glUniform1f(lit_.shadowNormalOffset, shadowTexelWorld_ * 1.5f);
            glm::vec3 ambient = gl::SrgbToLinear(f.ambient);
            glUniform3f(lit_.ambient, ambient.r, ambient.g, ambient.b);
            glUniform1f(lit_.exposure, gl::kExposure);
            glUniform3f(lit_.cameraPos, camPos.x, camPos.y, camPos.z);
            UploadLights(f);
            glUniform1i(lit_.shadowLight, shadowLight);
            glUniform1i(lit_.shadowSoft, f.shadows.soft ? 1 : 0);
            float texel = 1.0f / static_cast<float>(std::max(1, shadowSize_));
            glUniform2f(lit_.shadowTexel, texel, texel);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, shadowLight >= 0 ? shadowTex_ : dummyShadow());
            glUniform1i(lit_.shadowMap, 1);
            glUniform1i(lit_.texture, 0);
            glUniform1i(lit_.fogMode, f.fog.enabled ? std::clamp(f.fog.mode, 0, 2) : -1);
            glUniform1i(lit_.toneMap, linearOut_ ? 0 : 1);
            if (linearOut_)
                glUniform3f(lit_.fogColor, gl::ExposedLinearFor(f.fog.color.r),
                            gl::ExposedLinearFor(f.fog.color.g), gl::ExposedLinearFor(f.fog.color.b));
            else
                glUniform3f(lit_.fogColor, f.fog.color.r, f.fog.color.g, f.fog.color.b);
            glUniform3f(lit_.fogParams, f.fog.density, f.fog.start, f.fog.end);
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            glFrontFace(GL_CCW);
            glActiveTexture(GL_TEXTURE0);
            LitPass(f, viewProj);
            DrawParticles(f, viewProj);
            DrawLines(f, viewProj);
        }
        if (drawFbo != sceneFbo) stats_.edgePasses = aa_.Finish(sceneFbo, w, h);
        if (post) {
            stats_.postPasses = post_.Apply(f.post, fbo_, w, h);
            glEnable(GL_DEPTH_TEST);
        }
        // The interface over the scene, with or without a camera (a loading screen needs none).
        if (!f.ui.empty()) {
            if (!uiTried_) {
                uiTried_ = true;
                std::string err;
                uiReady_ = ui_.Init(&err, gl::VersionHeader(ctx_->gles()));
                ui_.SetTextureLookup([this](TextureId t) { return Texture(t) ? Texture(t)->id : 0u; });
                if (!uiReady_) Debug::LogWarning("the interface is not drawn: " + err);
            }
            if (uiReady_) {
                glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
                ui_.Draw(f.ui, f.uiAtlas, w, h);
                stats_.uiAtlasWholeUploads = ui_.atlasWholeUploads();
                stats_.uiAtlasPartUploads = ui_.atlasPartUploads();
            }
        }
        // The inspector over the interface, when open.
        if (!f.overlay.draws.empty()) {
            if (!overlayTried_) {
                overlayTried_ = true;
                std::string err;
                overlayReady_ = overlay_.Init(&err, gl::VersionHeader(ctx_->gles()));
                if (!overlayReady_) Debug::LogWarning("the inspector is not drawn: " + err);
            }
            if (overlayReady_) {
                glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
                overlay_.Draw(f.overlay, w, h);
            }
        }
        drawn_ = true;
        frameW_ = w;
        frameH_ = h;

        // On a window: the picture goes to its screen, scaled to the drawable.
        int dw = 0, dh = 0;
        ctx_->DrawableSize(dw, dh);
        if (dw > 0 && dh > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, w, h, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }

    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override {
        if (!drawn_ || !ctx_->MakeCurrent()) return false;
        width = frameW_;
        height = frameH_;
        std::size_t row = static_cast<std::size_t>(width) * 4;
        rgba.resize(row * static_cast<std::size_t>(height));
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // GL's rows run from the bottom.
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                             rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                             rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
        return true;
    }

    const GlFrameStats& stats() const override { return stats_; }
    void SetTimeShadowPass(bool on) override { timeShadows_ = on; }
    void Finish() override {
        if (ctx_->MakeCurrent()) glFinish();
    }

  private:
    RenderCounters countedUntil_ = gGlCounts;
    struct LitProgram {
        GLuint program = 0;
        GLint viewProj, shadowMatrix, shadowNormalOffset, texture, ambient, cameraPos, lightCount, lightPos,
            lightDir, lightColor, shadowLight, shadowMap, shadowTexel, shadowSoft, fogMode, fogColor,
            fogParams, exposure, toneMap;
    };
    // One lit item as its instance attributes read it.
    struct LitInstance {
        glm::mat4 model;
        glm::mat3 normal;
        glm::vec4 color;
        glm::vec4 emission; // rgb times the emission factor; a: 1 when it receives shadows
    };
    // A lit item in view: its draw's state (mesh, texture, mirrored) packed so runs sort together.
    struct LitEntry {
        std::uint64_t key;
        std::uint32_t item;
    };
    struct LitBatch {
        std::uint64_t key;
        std::uint32_t firstItem, start, count;
    };
    struct DepthProgram {
        GLuint program = 0;
        GLint viewProj;
    };
    struct ParticleProgram {
        GLuint program = 0;
        GLint viewProj, origin, right, up, time, count, color;
    };

    // The items in view, one instanced draw per run that shares a mesh, a texture and a winding (the only
    // state a draw must hold still); matrices, colour, emission and the receive-shadows flag go per instance.
    // Runs are drawn in the order of their first item and each run's items in frame order, so the picture
    // is the same every time: the lit pass blends nothing, so only coplanar ties could tell the order.
    void LitPass(const RenderFrame& f, const glm::mat4& viewProj) {
        Frustum view(viewProj);
        litEntries_.clear();
        for (std::uint32_t i = 0; i < f.items.size(); ++i) {
            const DrawItem& it = f.items[i];
            if (it.castMode == 3) continue; // shadows only
            const GpuMesh* m = Mesh(it.mesh);
            if (!m || !view.Sees(*m, it.model)) continue;
            std::uint64_t texture = Texture(it.texture) ? it.texture.value : 0; // 0: the white texel
            // A mirrored transform turns the winding round, which the draw's face culling must know.
            std::uint64_t mirrored = glm::determinant(glm::mat3(it.model)) < 0 ? 1 : 0;
            litEntries_.push_back({(std::uint64_t{it.mesh.value} << 32) | (texture << 1) | mirrored, i});
        }
        if (litEntries_.empty()) return;
        std::sort(litEntries_.begin(), litEntries_.end(), [](const LitEntry& a, const LitEntry& b) {
            return a.key != b.key ? a.key < b.key : a.item < b.item;
        });
        litInstances_.resize(litEntries_.size());
        litBatches_.clear();
        for (std::uint32_t k = 0; k < litEntries_.size(); ++k) {
            const LitEntry& e = litEntries_[k];
            const DrawItem& it = f.items[e.item];
            LitInstance& in = litInstances_[k];
            in.model = it.model;
            in.normal = glm::transpose(glm::inverse(glm::mat3(it.model)));
            in.color = glm::vec4(it.color.r, it.color.g, it.color.b, it.color.a);
            in.emission =
                glm::vec4(gl::SrgbToLinear(it.emission) * it.emissionFactor, it.receiveShadows ? 1.0f : 0.0f);
            if (k == 0 || e.key != litEntries_[k - 1].key) litBatches_.push_back({e.key, e.item, k, 0});
            ++litBatches_.back().count;
        }
        std::sort(litBatches_.begin(), litBatches_.end(),
                  [](const LitBatch& a, const LitBatch& b) { return a.firstItem < b.firstItem; });

        glBindBuffer(GL_ARRAY_BUFFER, litInstanceVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(litInstances_.size() * sizeof(LitInstance)),
                     litInstances_.data(), GL_STREAM_DRAW);
        constexpr auto stride = static_cast<GLsizei>(sizeof(LitInstance));
        // Location, components and offset of each instance attribute.
        struct Attribute {
            GLuint location;
            GLint size;
            std::size_t offset;
        };
        static constexpr Attribute kAttributes[] = {
            {gl::kInstanceModelLocation + 0, 4, offsetof(LitInstance, model) + 0 * sizeof(glm::vec4)},
            {gl::kInstanceModelLocation + 1, 4, offsetof(LitInstance, model) + 1 * sizeof(glm::vec4)},
            {gl::kInstanceModelLocation + 2, 4, offsetof(LitInstance, model) + 2 * sizeof(glm::vec4)},
            {gl::kInstanceModelLocation + 3, 4, offsetof(LitInstance, model) + 3 * sizeof(glm::vec4)},
            {gl::kInstanceNormalLocation + 0, 3, offsetof(LitInstance, normal) + 0 * sizeof(glm::vec3)},
            {gl::kInstanceNormalLocation + 1, 3, offsetof(LitInstance, normal) + 1 * sizeof(glm::vec3)},
            {gl::kInstanceNormalLocation + 2, 3, offsetof(LitInstance, normal) + 2 * sizeof(glm::vec3)},
            {gl::kInstanceColorLocation, 4, offsetof(LitInstance, color)},
            {gl::kInstanceEmissionLocation, 4, offsetof(LitInstance, emission)},
        };
        for (const LitBatch& b : litBatches_) {
            const GpuMesh& m = meshes_[(b.key >> 32) - 1];
            auto texture = static_cast<std::uint32_t>(b.key >> 1) & 0x7FFFFFFFu;
            glBindTexture(GL_TEXTURE_2D, texture ? textures_[texture - 1].id : white_);
            glFrontFace(b.key & 1 ? GL_CW : GL_CCW);
            glBindVertexArray(m.vao);
            for (const Attribute& a : kAttributes) {
                glEnableVertexAttribArray(a.location);
                glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<void*>(b.start * sizeof(LitInstance) + a.offset));
                glVertexAttribDivisor(a.location, 1);
            }
            glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.count));
            // The shadow pass draws the same arrays with only the model matrix.
            for (const Attribute& a : kAttributes)
                glDisableVertexAttribArray(a.location);
            ++stats_.drawCalls;
            ++stats_.litDrawCalls;
            stats_.litInstances += static_cast<int>(b.count);
        }
        glBindVertexArray(0);
        glFrontFace(GL_CCW);
    }

    void DrawLines(const RenderFrame& f, const glm::mat4& viewProj) {
        if (f.lines.empty()) return;
        lineData_.clear();
        for (const LineItem& l : f.lines)
            for (const Vector3& p : {l.from, l.to})
                lineData_.insert(lineData_.end(),
                                 {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
        glUseProgram(lineProgram_);
        glUniformMatrix4fv(lineViewProj_, 1, GL_FALSE, &viewProj[0][0]);
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineData_.size() * sizeof(float)),
                     lineData_.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(f.lines.size() * 2));
        ++stats_.drawCalls;
        glBindVertexArray(0);
    }

    // Puffs blended over the scene, tested against its depth but not writing it.
    void DrawParticles(const RenderFrame& f, const glm::mat4& viewProj) {
        if (f.particles.empty()) return;
        constexpr int kPuffs = 16;
        glUseProgram(particles_.program);
        glUniformMatrix4fv(particles_.viewProj, 1, GL_FALSE, &viewProj[0][0]);
        Vector3 right = f.camera.rotation * Vector3(1, 0, 0), up = f.camera.rotation * Vector3(0, 1, 0);
        glUniform3f(particles_.right, right.x, right.y, right.z);
        glUniform3f(particles_.up, up.x, up.y, up.z);
        glUniform1f(particles_.count, static_cast<float>(kPuffs));
        // Lit by the scene's ambient light, so a puff in the dark stays dim.
        Color a = f.ambient;
        Color puff(std::min(1.0f, 0.4f + a.r), std::min(1.0f, 0.4f + a.g), std::min(1.0f, 0.4f + a.b), 1);
        if (linearOut_)
            puff = Color(gl::ExposedLinearFor(puff.r), gl::ExposedLinearFor(puff.g),
                         gl::ExposedLinearFor(puff.b), 1);
        glUniform3f(particles_.color, puff.r, puff.g, puff.b);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        glBindVertexArray(emptyVao_);
        for (const ParticleItem& p : f.particles) {
            glUniform3f(particles_.origin, p.position.x, p.position.y, p.position.z);
            glUniform1f(particles_.time, p.time);
            glDrawArraysInstanced(GL_TRIANGLES, 0, 6, kPuffs);
            ++stats_.drawCalls;
        }
        glBindVertexArray(0);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // The edge filter is built when a quality level first asks for smoothing; a driver that cannot build it
    // draws without, with one warning.
    bool AntiAliasReady() {
        if (!aaTried_) {
            aaTried_ = true;
            std::string err;
            aaReady_ = aa_.Init(gl::VersionHeader(ctx_->gles()), &err);
            if (!aaReady_) Debug::LogWarning("edges are not smoothed: " + err);
        }
        return aaReady_;
    }

    // Anisotropic filtering of every texture, as far as the driver offers it; set again when the quality
    // level changes it, and on textures loaded since.
    void ApplyAnisotropy(int wanted) {
        if (maxAnisotropy_ < 1) return;
        float a = std::clamp(static_cast<float>(wanted), 1.0f, maxAnisotropy_);
        if (a != anisotropy_) anisotropicTextures_ = 0;
        anisotropy_ = a;
        for (; anisotropicTextures_ < textures_.size(); ++anisotropicTextures_) {
            glBindTexture(GL_TEXTURE_2D, textures_[anisotropicTextures_].id);
            glTexParameterf(GL_TEXTURE_2D, kTextureMaxAnisotropy, a);
        }
    }

    // The post-processing shaders are built when an effect is first on; a driver that cannot build them
    // draws the frame without effects, with one warning.
    bool PostReady() {
        if (!postTried_) {
            postTried_ = true;
            std::string err;
            postReady_ = post_.Init(gl::VersionHeader(ctx_->gles()), halfFloatTargets_, &err);
            if (!postReady_) Debug::LogWarning("post-processing is not drawn: " + err);
        }
        return postReady_;
    }

    void FindUniforms() {
        auto u = [&](const char* n) { return glGetUniformLocation(lit_.program, n); };
        lit_.viewProj = u("uViewProj");
        lit_.shadowMatrix = u("uShadowMatrix");
        lit_.shadowNormalOffset = u("uShadowNormalOffset");
        lit_.texture = u("uTexture");
        lit_.ambient = u("uAmbient");
        lit_.cameraPos = u("uCameraPos");
        lit_.lightCount = u("uLightCount");
        lit_.lightPos = u("uLightPos");
        lit_.lightDir = u("uLightDir");
        lit_.lightColor = u("uLightColor");
        lit_.shadowLight = u("uShadowLight");
        lit_.shadowMap = u("uShadowMap");
        lit_.shadowTexel = u("uShadowTexel");
        lit_.shadowSoft = u("uShadowSoft");
        lit_.fogMode = u("uFogMode");
        lit_.fogColor = u("uFogColor");
        lit_.fogParams = u("uFogParams");
        lit_.exposure = u("uExposure");
        lit_.toneMap = u("uToneMap");
        auto pu = [&](const char* n) { return glGetUniformLocation(particles_.program, n); };
        particles_.viewProj = pu("uViewProj");
        particles_.origin = pu("uOrigin");
        particles_.right = pu("uRight");
        particles_.up = pu("uUp");
        particles_.time = pu("uTime");
        particles_.count = pu("uCount");
        particles_.color = pu("uColor");
        depth_.viewProj = glGetUniformLocation(depth_.program, "uViewProj");
    }

    const GpuMesh* Mesh(MeshId id) const {
        if (!id || id.value > meshes_.size()) return nullptr;
        return &meshes_[id.value - 1];
    }
    const GpuTexture* Texture(TextureId id) const {
        if (!id || id.value > textures_.size()) return nullptr;
        return &textures_[id.value - 1];
    }

    void PickLights(const RenderFrame& f, const Vector3& camPos) {
        lightCount_ = 0;
        mainLight_ = -1;
        // The main light: the brightest shadow-casting directional light, else the brightest spot light
        // that casts shadows.
        float best = -1;
        for (std::size_t i = 0; i < f.lights.size(); ++i) {
            const LightItem& L = f.lights[i];
            if (!L.castShadows || (L.type != 0 && L.type != 2)) continue;
            float score = L.intensity + (L.type == 0 ? 1e6f : 0);
            if (score > best) best = score, mainLight_ = static_cast<int>(i);
        }
        float score[gl::kMaxLights];
        for (std::size_t i = 0; i < f.lights.size(); ++i) {
            const LightItem& L = f.lights[i];
            if (L.intensity <= 0 || L.type < 0 || L.type > 2) continue;
            float s = static_cast<int>(i) == mainLight_ ? -2e9f
                      : L.type == 0                     ? -1e9f
                                                        : glm::length(L.position - camPos) - L.range;
            int slot = lightCount_;
            if (lightCount_ == gl::kMaxLights) {
                int worst = 0;
                for (int k = 1; k < lightCount_; ++k)
                    if (score[k] > score[worst]) worst = k;
                if (score[worst] <= s) continue;
                slot = worst;
            } else {
                ++lightCount_;
            }
            score[slot] = s;
            lightIndex_[slot] = static_cast<int>(i);
        }
    }

    void UploadLights(const RenderFrame& f) {
        float pos[gl::kMaxLights * 4], dir[gl::kMaxLights * 4], col[gl::kMaxLights * 4];
        for (int i = 0; i < lightCount_; ++i) {
            const LightItem& L = f.lights[static_cast<std::size_t>(lightIndex_[i])];
            Vector3 d = glm::length(L.direction) > 0 ? glm::normalize(L.direction) : Vector3(0, 0, 1);
            pos[i * 4 + 0] = L.position.x, pos[i * 4 + 1] = L.position.y, pos[i * 4 + 2] = L.position.z;
            pos[i * 4 + 3] = static_cast<float>(L.type);
            dir[i * 4 + 0] = d.x, dir[i * 4 + 1] = d.y, dir[i * 4 + 2] = d.z, dir[i * 4 + 3] = L.range;
            glm::vec3 c = gl::SrgbToLinear(L.color) * L.intensity;
            col[i * 4 + 0] = c.r, col[i * 4 + 1] = c.g, col[i * 4 + 2] = c.b;
            col[i * 4 + 3] = std::cos(glm::radians(std::clamp(L.spotAngle, 1.0f, 179.0f) * 0.5f));
        }
        glUniform1i(lit_.lightCount, lightCount_);
        if (lightCount_ > 0) {
            glUniform4fv(lit_.lightPos, lightCount_, pos);
            glUniform4fv(lit_.lightDir, lightCount_, dir);
            glUniform4fv(lit_.lightColor, lightCount_, col);
        }
    }

    // Draws the casters into the shadow map; returns the matrix from world to the map's clip space.
    glm::mat4 ShadowPass(const RenderFrame& f, const LightItem& L, const Vector3& camPos,
                         const Vector3& camFwd, const glm::mat4& view, float fov, float aspect,
                         float nearClip, float farClip) {
        int size = std::clamp(f.shadows.resolution, 16, 8192);
        EnsureShadowMap(size, f.shadows.soft);
        Vector3 d = glm::length(L.direction) > 0 ? glm::normalize(L.direction) : Vector3(0, -1, 0);
        Vector3 up = std::fabs(d.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        float dist = std::max(f.shadows.distance, 0.1f);
        glm::mat4 lightView, lightProj;
        // How far the shadow of a caster can reach along the light (0: not tested), and how far ahead of
        // the camera a surface can still be inside the map.
        float sweep = 0, reach = farClip;
        if (L.type == 0) {
            // A sphere round the part of the view within the shadow distance, so the map does not swim
            // as the camera turns; its centre snapped to whole texels so edges do not crawl as it moves.
            float hy = dist * std::tan(glm::radians(fov) * 0.5f), hx = hy * aspect;
            float r = std::sqrt(dist * dist * 0.25f + hy * hy + hx * hx);
            Vector3 centre = camPos + camFwd * (dist * 0.5f);
            glm::mat4 rot = glm::lookAtLH(Vector3(0), d, up);
            Vector3 lc = rot * glm::vec4(centre, 1);
            float texel = 2 * r / static_cast<float>(size);
            shadowTexelWorld_ = texel;
            lc.x = std::floor(lc.x / texel) * texel;
            lc.y = std::floor(lc.y / texel) * texel;
            centre = glm::inverse(rot) * glm::vec4(lc, 1);
            float back = std::max(4 * r, 100.0f);
            lightView = glm::lookAtLH(centre - d * back, centre, up);
            lightProj = glm::orthoLH_NO(-r, r, -r, r, 0.1f, back + r);
            sweep = back + r;
            reach = std::min(farClip, dist * 0.5f + r);
        } else {
            // A texel's size halfway along the light's range.
            shadowTexelWorld_ = L.range *
                                std::tan(glm::radians(std::clamp(L.spotAngle, 1.0f, 170.0f)) * 0.5f) /
                                static_cast<float>(size);
            lightView = glm::lookAtLH(L.position, L.position + d, up);
            lightProj = glm::perspectiveLH_NO(glm::radians(std::clamp(L.spotAngle, 1.0f, 170.0f)), 1.0f,
                                              0.05f, std::max(L.range, 0.1f));
        }
        glm::mat4 vp = lightProj * lightView;

        // The casters drawn, grouped by mesh: outside the map's volume a caster would be clipped away, and
        // one whose shadow cannot reach the part of the view inside the map darkens nothing seen.
        Frustum volume(vp);
        Frustum seen(
            glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, std::max(reach, nearClip * 1.001f)) *
            view);
        keptItems_.clear();
        meshCasters_.assign(meshes_.size(), 0);
        for (std::uint32_t i = 0; i < f.items.size(); ++i) {
            const DrawItem& it = f.items[i];
            if (it.castMode == 0) continue;
            const GpuMesh* m = Mesh(it.mesh);
            if (!m) continue;
            ++stats_.shadowCasters;
            if (!volume.Sees(*m, it.model)) continue;
            if (sweep > 0) {
                glm::vec3 c;
                float r;
                Frustum::Sphere(*m, it.model, c, r);
                if (!seen.SeesSweep(c, r, d, sweep)) continue;
            }
            keptItems_.push_back(i);
            ++meshCasters_[it.mesh.value - 1];
        }
        meshStart_.resize(meshes_.size() + 1);
        meshStart_[0] = 0;
        for (std::size_t k = 0; k < meshes_.size(); ++k)
            meshStart_[k + 1] = meshStart_[k] + meshCasters_[k];
        instances_.resize(keptItems_.size());
        for (std::uint32_t i : keptItems_) {
            std::size_t k = f.items[i].mesh.value - 1;
            instances_[meshStart_[k] + --meshCasters_[k]] = f.items[i].model;
        }

        bool timing = timeShadows_ && query_ != 0;
        // The wall-clock measure starts with the GPU idle, so it holds only this pass.
        std::chrono::steady_clock::time_point wall0;
        if (timeShadows_) glFinish(), wall0 = std::chrono::steady_clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, size, size);
        glClearDepthf(1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        if (timing) glBeginQuery(GL_TIME_ELAPSED_EXT, query_);
        glUseProgram(depth_.program);
        glUniformMatrix4fv(depth_.viewProj, 1, GL_FALSE, &vp[0][0]);
        // Both faces cast, so open meshes and planes shadow too; the offset keeps surfaces off themselves.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        if (!instances_.empty()) {
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(glm::mat4)),
                         instances_.data(), GL_STREAM_DRAW);
        }
        for (std::size_t k = 0; k < meshes_.size(); ++k) {
            auto n = static_cast<GLsizei>(meshStart_[k + 1] - meshStart_[k]);
            if (n == 0) continue;
            const GpuMesh& m = meshes_[k];
            glBindVertexArray(m.vao);
            for (GLuint col = 0; col < 4; ++col) {
                GLuint loc = gl::kInstanceModelLocation + col;
                glEnableVertexAttribArray(loc);
                glVertexAttribPointer(
                    loc, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                    reinterpret_cast<void*>(meshStart_[k] * sizeof(glm::mat4) + col * sizeof(glm::vec4)));
                glVertexAttribDivisor(loc, 1);
            }
            glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, n);
            // Off again: the lit pass sets its own instance attributes on the same arrays.
            for (GLuint col = 0; col < 4; ++col)
                glDisableVertexAttribArray(gl::kInstanceModelLocation + col);
            ++stats_.drawCalls;
            ++stats_.shadowDrawCalls;
            stats_.shadowInstances += n;
        }
        glBindVertexArray(0);
        glDisable(GL_POLYGON_OFFSET_FILL);
        if (timing) {
            glEndQuery(GL_TIME_ELAPSED_EXT);
            std::uint64_t ns = 0;
            getQueryUi64_(query_, GL_QUERY_RESULT, &ns);
            GLint disjoint = 0;
            if (ctx_->gles()) glGetIntegerv(GL_GPU_DISJOINT_EXT, &disjoint);
            stats_.shadowGpuMs = disjoint ? -1 : static_cast<double>(ns) / 1e6;
        }
        if (timeShadows_) {
            glFinish();
            stats_.shadowWallMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
        }
        return vp;
    }

    void EnsureTargets(int w, int h) {
        if (fbo_ && w == targetW_ && h == targetH_) return;
        DeleteTargets();
        glGenRenderbuffers(1, &colorRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorRb_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &depthRb_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRb_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
        targetW_ = w;
        targetH_ = h;
    }

    void DeleteTargets() {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (colorRb_) glDeleteRenderbuffers(1, &colorRb_);
        if (depthRb_) glDeleteRenderbuffers(1, &depthRb_);
        fbo_ = colorRb_ = depthRb_ = 0;
    }

    void EnsureShadowMap(int size, bool soft) {
        if (shadowTex_ && size == shadowSize_) {
            if (soft != shadowSoft_) SetShadowFilter(soft);
            return;
        }
        DeleteShadowMap();
        glGenTextures(1, &shadowTex_);
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        SetShadowFilter(soft);
        glGenFramebuffers(1, &shadowFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        shadowSize_ = size;
    }

    // Hard shadows compare one texel; soft ones filter each of their taps between four.
    void SetShadowFilter(bool soft) {
        glBindTexture(GL_TEXTURE_2D, shadowTex_);
        GLint filter = soft ? GL_LINEAR : GL_NEAREST;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        shadowSoft_ = soft;
    }

    void DeleteShadowMap() {
        if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
        if (shadowTex_) glDeleteTextures(1, &shadowTex_);
        shadowFbo_ = shadowTex_ = 0;
        shadowSize_ = 0;
    }

    // A lit 1 x 1 map bound when no shadow is drawn, so the sampler always has a depth texture.
    GLuint dummyShadow() {
        if (!dummyShadow_) {
            glGenTextures(1, &dummyShadow_);
            glBindTexture(GL_TEXTURE_2D, dummyShadow_);
            const GLuint far = 0xFFFFFFFFu;
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                         &far);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
        return dummyShadow_;
    }

    std::unique_ptr<GlContext> ctx_;
    std::string content_;
    std::string device_;
    LitProgram lit_;
    DepthProgram depth_;
    GLuint instanceVbo_ = 0;
    // The shadow pass's casters by mesh; kept between frames so a steady frame allocates nothing.
    std::vector<std::uint32_t> keptItems_;
    std::vector<std::size_t> meshCasters_, meshStart_;
    std::vector<glm::mat4> instances_;
    // The lit pass's items in view and their draws, kept between frames likewise.
    GLuint litInstanceVbo_ = 0;
    std::vector<LitEntry> litEntries_;
    std::vector<LitInstance> litInstances_;
    std::vector<LitBatch> litBatches_;
    ParticleProgram particles_;
    GLuint emptyVao_ = 0;
    GLuint lineProgram_ = 0, lineVao_ = 0, lineVbo_ = 0;
    GLint lineViewProj_ = -1;
    std::vector<float> lineData_;
    GLuint white_ = 0;
    std::vector<GpuMesh> meshes_;
    std::vector<GpuTexture> textures_;
    // By resolved path (a primitive by its name).
    std::unordered_map<std::string, MeshId> meshByKey_;
    std::unordered_map<std::string, TextureId> textureByKey_;
    // What the decoders may produce; the renderer keeps every decoded file for its whole life, so the
    // decoded bytes of all of them count against the scene's budget.
    AssetBudgets budgets_;
    std::uint64_t decodedBytes_ = 0;
    std::uint64_t BytesLeft() const {
        return budgets_.sceneDecodedBytes > decodedBytes_ ? budgets_.sceneDecodedBytes - decodedBytes_ : 0;
    }
    GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
    int targetW_ = 0, targetH_ = 0;
    GLuint shadowFbo_ = 0, shadowTex_ = 0, dummyShadow_ = 0;
    int shadowSize_ = 0;
    float shadowTexelWorld_ = 0;
    bool shadowSoft_ = false;
    int lightIndex_[gl::kMaxLights] = {};
    int lightCount_ = 0;
    int mainLight_ = -1;
    AntiAliasPass aa_;
    bool aaTried_ = false, aaReady_ = false;
    float maxAnisotropy_ = 0, anisotropy_ = 0; // 0: the driver has no anisotropic filtering
    std::size_t anisotropicTextures_ = 0;      // textures already set to anisotropy_
    bool drawn_ = false;
    bool linearOut_ = false; // this frame's scene picture holds linear light
    int frameW_ = 0, frameH_ = 0;
    GlFrameStats stats_;
    bool timeShadows_ = false;
    GLuint query_ = 0;
    GetQueryObjectUi64 getQueryUi64_ = nullptr;
    UiPass ui_;
    PostPass post_;
    bool postTried_ = false, postReady_ = false, halfFloatTargets_ = false;
    bool uiTried_ = false, uiReady_ = false;
    OverlayPass overlay_;
    bool overlayTried_ = false, overlayReady_ = false;
};

} // namespace

std::unique_ptr<GlRenderBackend> MakeGlRenderer(std::unique_ptr<GlContext> context,
                                                const std::string& contentDir, std::string* error) {
    if (!context) {
        if (error) *error = "no GL context";
        return nullptr;
    }
    auto r = std::make_unique<GlRenderer>(std::move(context), contentDir);
    if (!r->Init(error)) return nullptr;
    return r;
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgba, int width, int height,
              std::string* error) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error) *error = path + ": no picture to write";
        return false;
    }
    // The fastest level: a picture written every few seconds of play must not cost more than the frames.
    stbi_write_png_compression_level = 1;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        if (error) *error = path + ": cannot be written";
        return false;
    }
    return true;
}

} // namespace kestrin
