// Forward renderer on OpenGL ES 3.0 as passes drawn in a fixed order: the main light's shadow map, the lit
// scene, particles and debug lines, the smoothing of edges and the post-processing, then the interface and
// the inspector; everything is drawn into the renderer's own framebuffer.
#include "backends/gl/gl_renderer.h"

#include "backends/gl/antialias_pass.h"
#include "backends/gl/gl_assets.h"
#include "backends/gl/gl_colour.h"
#include "backends/gl/gl_program.h"
#include "backends/gl/gl_scene.h"
#include "backends/gl/gl_target.h"
#include "backends/gl/line_pass.h"
#include "backends/gl/lit_pass.h"
#include "backends/gl/overlay_pass.h"
#include "backends/gl/particle_pass.h"
#include "backends/gl/post_pass.h"
#include "backends/gl/shadow_pass.h"
#include "backends/gl/static_batches.h"
#include "backends/gl/ui_pass.h"
#include "platform/engine.h"

#include "backends/gl/gl_calls.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <unordered_map>

namespace kestrin {

namespace {

namespace fs = std::filesystem;

constexpr GLenum kTextureMaxAnisotropy = 0x84FE, kMaxAnisotropy = 0x84FF;

class GlRenderer final : public GlRenderBackend {
  public:
    explicit GlRenderer(std::unique_ptr<GlContext> ctx) : ctx_(std::move(ctx)) {}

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
        lit_.Shutdown();
        shadow_.Shutdown();
        litStatics_.Shutdown();
        shadowStatics_.Shutdown();
        particles_.Shutdown();
        lines_.Shutdown();
        target_.Delete();
        scaled_.Delete();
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
        if (!lit_.Init(header, error) || !shadow_.Init(header, error) || !particles_.Init(header, error) ||
            !lines_.Init(header, error))
            return false;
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
        if (timer)
            shadow_.SetTimer(reinterpret_cast<ShadowPass::GetQueryObjectUi64>(ctx_->GetProc(
                                 ctx_->gles() ? "glGetQueryObjectui64vEXT" : "glGetQueryObjectui64v")),
                             ctx_->gles());
        return true;
    }

    std::string DeviceName() const override { return device_; }

    MeshId UploadMesh(const MeshData& data) override {
        if (!ctx_->MakeCurrent()) return MeshId{};
        gl::MeshBuffers b;
        if (!gl::UploadMeshBuffers(data, b)) return MeshId{};
        GpuMesh m;
        m.vao = b.vao;
        m.vbo = b.vbo;
        m.ibo = b.ibo;
        m.count = b.count;
        m.centre = data.centre;
        m.radius = data.radius;
        if (data.vertices.size() <= gl::StaticBatches::kMeshVertices)
            m.vertices = data.vertices, m.indices = data.indices;
        meshes_.push_back(m);
        return MeshId{static_cast<std::uint32_t>(meshes_.size())};
    }

    TextureId UploadTexture(const ImageData& image) override {
        if (!ctx_->MakeCurrent()) return TextureId{};
        GpuTexture t;
        if (!gl::UploadTextureImage(image, t.id)) return TextureId{};
        textures_.push_back(t);
        return TextureId{static_cast<std::uint32_t>(textures_.size())};
    }

    void Draw(const RenderFrame& f) override {
        DrawScene(f);
        // Whatever reached GL since the last frame (loads in between too) is this frame's cost.
        RenderCounters now = gGlCounts;
        stats_.counters = now - countedUntil_;
        countedUntil_ = now;
    }
    RenderCounters counters() const override { return stats_.counters; }

    // The frame's order: what each pass draws into and what it hands on.
    void DrawScene(const RenderFrame& f) {
        stats_ = {};
        if (!ctx_->MakeCurrent()) return;
        int w = std::max(1, f.width), h = std::max(1, f.height);
        target_.Ensure(w, h);
        // The 3D picture at the render scale: drawn into its own smaller target and scaled up once finished.
        // At 1 it is drawn straight into the frame's target, with no copy.
        int sw = w, sh = h;
        if (f.hasCamera && f.renderScale < 1) {
            const float s = std::max(f.renderScale, 0.5f);
            sw = std::clamp(static_cast<int>(std::lround(static_cast<float>(w) * s)), 1, w);
            sh = std::clamp(static_cast<int>(std::lround(static_cast<float>(h) * s)), 1, h);
        }
        const bool scaled = sw != w || sh != h;
        if (scaled) scaled_.Ensure(sw, sh);
        const GLuint pictureFbo = scaled ? scaled_.framebuffer() : target_.framebuffer();
        const GLuint pictureDepth = scaled ? scaled_.depth() : target_.depth();
        stats_.sceneWidth = sw;
        stats_.sceneHeight = sh;
        // The screen's shape, whatever the rounding of the scaled size.
        const SceneView v = SceneView::Of(f, w, h);
        const GpuAssets assets = Assets();
        if (f.hasCamera) {
            std::uint64_t built = litStatics_.rebuilds() + shadowStatics_.rebuilds();
            litStatics_.Update(f, assets);
            shadowStatics_.Update(f, assets);
            stats_.stillRebuilds =
                static_cast<int>(litStatics_.rebuilds() + shadowStatics_.rebuilds() - built);
        }

        // Lights: directional ones first, then the nearest to the camera, as many as the shaders hold.
        lit_.PickLights(f, v.position);
        int shadowLight = -1;
        glm::mat4 shadowMatrix(0);
        if (f.hasCamera && f.shadows.resolution > 0 && lit_.mainLight() >= 0) {
            const LightItem& L = f.lights[static_cast<std::size_t>(lit_.mainLight())];
            shadowLight = lit_.SlotOf(lit_.mainLight());
            if (shadowLight >= 0) shadowMatrix = shadow_.Draw(f, L, v, assets, shadowStatics_, stats_);
        }

        // Main pass: into the post-processing's picture while an effect is on, else straight to the picture.
        GLuint sceneFbo = pictureFbo;
        bool post = f.hasCamera && f.post.any() && PostReady();
        if (post) sceneFbo = post_.SceneTarget(sw, sh, pictureDepth);
        // Smoothed edges by quality level: the 3D pass may draw into the anti-aliasing's own target.
        GLuint drawFbo = sceneFbo;
        if (f.hasCamera && f.antiAliasing != AntiAliasing::None && AntiAliasReady())
            drawFbo = aa_.Target(static_cast<int>(f.antiAliasing), sceneFbo,
                                 post && post_.hdr() ? GL_RGBA16F : GL_RGBA8, sw, sh);
        ApplyAnisotropy(f.anisotropy);
        glBindFramebuffer(GL_FRAMEBUFFER, drawFbo);
        glViewport(0, 0, sw, sh);
        Color bg = f.hasCamera ? f.camera.background : Color(0, 0, 0, 1);
        // Into a half-float picture the post-processing maps the light to the screen; anywhere else the lit
        // pass does. Colours given on screen terms (background, fog, puffs) are written so they come out as
        // given either way.
        const bool linearOut = post && post_.hdr();
        if (linearOut)
            bg = Color(gl::ExposedLinearFor(bg.r), gl::ExposedLinearFor(bg.g), gl::ExposedLinearFor(bg.b), 1);
        glClearColor(bg.r, bg.g, bg.b, 1);
        glClearDepthf(1);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (f.hasCamera) {
            lit_.Draw(f, v, ShadowInput{shadowLight, shadowMatrix, shadow_}, linearOut, assets, litStatics_,
                      stats_);
            particles_.Draw(f, v.viewProj, linearOut, stats_);
            lines_.Draw(f, v.viewProj, stats_);
        }
        if (drawFbo != sceneFbo) stats_.edgePasses = aa_.Finish(sceneFbo, sw, sh);
        if (post) {
            stats_.postPasses = post_.Apply(f.post, pictureFbo, sw, sh);
            glEnable(GL_DEPTH_TEST);
        }
        // Up to the frame's size, filtered: what the interface goes over and a screenshot reads.
        if (scaled) scaled_.ScaleTo(target_.framebuffer(), w, h);
        // The interface over the scene, with or without a camera (a loading screen needs none).
        if (!f.ui.empty() && UiReady()) {
            glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer());
            ui_.Draw(f.ui, f.uiAtlas, w, h);
            stats_.uiAtlasWholeUploads = ui_.atlasWholeUploads();
            stats_.uiAtlasPartUploads = ui_.atlasPartUploads();
        }
        // The inspector over the interface, when open.
        if (!f.overlay.draws.empty() && OverlayReady()) {
            glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer());
            overlay_.Draw(f.overlay, w, h);
        }
        drawn_ = true;
        frameW_ = w;
        frameH_ = h;

        // On a window: the picture goes to its screen, scaled to the drawable.
        int dw = 0, dh = 0;
        ctx_->DrawableSize(dw, dh);
        if (dw > 0 && dh > 0) target_.Present(dw, dh);
    }

    bool ReadPixels(std::vector<std::uint8_t>& rgba, int& width, int& height) override {
        if (!drawn_ || !ctx_->MakeCurrent()) return false;
        width = frameW_;
        height = frameH_;
        std::size_t row = static_cast<std::size_t>(width) * 4;
        rgba.resize(row * static_cast<std::size_t>(height));
        glBindFramebuffer(GL_FRAMEBUFFER, target_.framebuffer());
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
    void SetTimeShadowPass(bool on) override { shadow_.SetTimed(on); }
    void Finish() override {
        if (ctx_->MakeCurrent()) glFinish();
    }

  private:
    RenderCounters countedUntil_ = gGlCounts;

    GpuAssets Assets() const { return GpuAssets{meshes_, textures_, white_}; }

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

    // The post-processing shaders are built when an effect is first on; a driver that cannot build them
    // draws the frame without effects, with one warning.
    bool PostReady() {
        // Set before the attempt, so a failed build is not repeated each frame.
        if (!postTried_) {
            postTried_ = true;
            std::string err;
            postReady_ = post_.Init(gl::VersionHeader(ctx_->gles()), halfFloatTargets_, &err);
            if (!postReady_) Debug::LogWarning("post-processing is not drawn: " + err);
        }
        return postReady_;
    }

    // The interface's and the inspector's shaders are built when they first have something to draw.
    bool UiReady() {
        if (!uiTried_) {
            uiTried_ = true;
            std::string err;
            uiReady_ = ui_.Init(&err, gl::VersionHeader(ctx_->gles()));
            ui_.SetTextureLookup([this](TextureId t) {
                const GpuTexture* tex = Assets().Texture(t);
                return tex ? tex->id : 0u;
            });
            if (!uiReady_) Debug::LogWarning("the interface is not drawn: " + err);
        }
        return uiReady_;
    }
    bool OverlayReady() {
        if (!overlayTried_) {
            overlayTried_ = true;
            std::string err;
            overlayReady_ = overlay_.Init(&err, gl::VersionHeader(ctx_->gles()));
            if (!overlayReady_) Debug::LogWarning("the inspector is not drawn: " + err);
        }
        return overlayReady_;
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

    std::unique_ptr<GlContext> ctx_;
    std::string device_;
    ShadowPass shadow_;
    LitPass lit_;
    // Still items in combined buffers, in cells for each pass.
    gl::StaticBatches litStatics_{gl::StaticBatches::Pass::Lit},
        shadowStatics_{gl::StaticBatches::Pass::Shadow};
    ParticlePass particles_;
    LinePass lines_;
    GLuint white_ = 0;
    std::vector<GpuMesh> meshes_;
    std::vector<GpuTexture> textures_;
    gl::FrameTarget target_;
    gl::FrameTarget scaled_; // the 3D picture below a render scale of 1
    AntiAliasPass aa_;
    bool aaTried_ = false, aaReady_ = false;
    float maxAnisotropy_ = 0, anisotropy_ = 0; // 0: the driver has no anisotropic filtering
    std::size_t anisotropicTextures_ = 0;      // textures already set to anisotropy_
    bool drawn_ = false;
    int frameW_ = 0, frameH_ = 0;
    GlFrameStats stats_;
    UiPass ui_;
    PostPass post_;
    bool postTried_ = false, postReady_ = false, halfFloatTargets_ = false;
    bool uiTried_ = false, uiReady_ = false;
    OverlayPass overlay_;
    bool overlayTried_ = false, overlayReady_ = false;
};

} // namespace

std::unique_ptr<GlRenderBackend> MakeGlRenderer(std::unique_ptr<GlContext> context, std::string* error) {
    if (!context) {
        if (error) *error = "no GL context";
        return nullptr;
    }
    auto r = std::make_unique<GlRenderer>(std::move(context));
    if (!r->Init(error)) return nullptr;
    return r;
}

} // namespace kestrin
