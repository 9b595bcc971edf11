#include "backends/gl/shadow_pass.h"

#include "backends/gl/gl_shaders.h"
#include "backends/gl/gl_target.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kestrin {

namespace {
#ifndef GL_TIME_ELAPSED_EXT
#define GL_TIME_ELAPSED_EXT 0x88BF
#endif
#ifndef GL_GPU_DISJOINT_EXT
#define GL_GPU_DISJOINT_EXT 0x8FBB
#endif

// The shadow map: depth only, one instanced draw per mesh, each caster's model matrix an instance attribute
// at the same locations as the lit pass's; a cell's combined vertices read theirs from the still items'
// table by slot (uTableBase >= 0), the same numbers, so the map is the same either way.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 12) in float aSlot;
uniform mat4 uViewProj;
uniform int uTableBase;
uniform highp sampler2D uTable;
void main() {
    mat4 model;
    if (uTableBase < 0) {
        model = mat4(aModel0, aModel1, aModel2, aModel3);
    } else {
        int s = uTableBase + int(aSlot + 0.5);
        ivec2 p = ivec2((s % 113) * 9, s / 113);
        model = mat4(texelFetch(uTable, p, 0), texelFetch(uTable, p + ivec2(1, 0), 0),
                     texelFetch(uTable, p + ivec2(2, 0), 0), texelFetch(uTable, p + ivec2(3, 0), 0));
    }
    gl_Position = uViewProj * (model * vec4(aPos, 1.0));
}
)";

// No colour is written: the fragment stage does nothing beyond the fixed depth test.
constexpr const char* kDepthFragment = R"(
precision mediump float;
void main() {}
)";

constexpr gl::InstanceAttribute kModelColumns[] = {
    {gl::kInstanceModelLocation + 0, 4, 0 * sizeof(glm::vec4)},
    {gl::kInstanceModelLocation + 1, 4, 1 * sizeof(glm::vec4)},
    {gl::kInstanceModelLocation + 2, 4, 2 * sizeof(glm::vec4)},
    {gl::kInstanceModelLocation + 3, 4, 3 * sizeof(glm::vec4)},
};

} // namespace

ShadowPass::ShadowPass() : arrays_(kModelColumns, 4, sizeof(glm::mat4)) {}

bool ShadowPass::Init(const std::string& header, std::string* error) {
    if (!depth_.Build(header, kDepthVertex, kDepthFragment, "the depth shader does not build: ", error))
        return false;
    viewProj_ = depth_.Uniform("uViewProj");
    tableBase_ = depth_.Uniform("uTableBase");
    table_ = depth_.Uniform("uTable");
    return true;
}

void ShadowPass::SetTimer(GetQueryObjectUi64 getQuery, bool gles) {
    getQuery_ = getQuery;
    gles_ = gles;
    if (getQuery_) glGenQueries(1, &query_);
}

glm::mat4 ShadowPass::Draw(const RenderFrame& f, const LightItem& L, const SceneView& v,
                           const GpuAssets& assets, const gl::StaticBatches& statics, GlFrameStats& stats) {
    const Vector3 &camPos = v.position, &camFwd = v.forward;
    const glm::mat4& view = v.view;
    const float fov = v.fov, aspect = v.aspect, nearClip = v.nearClip, farClip = v.farClip;
    const std::vector<GpuMesh>& meshes = assets.meshes;
    int size = std::clamp(f.shadows.resolution, 16, 8192);
    EnsureMap(size);
    Vector3 d = glm::length(L.direction) > 0 ? glm::normalize(L.direction) : Vector3(0, -1, 0);
    Vector3 up = std::fabs(d.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    float dist = std::max(f.shadows.distance, 0.1f);
    glm::mat4 lightView, lightProj;
    // How far the shadow of a caster can reach along the light (0: not tested), and how far ahead of
    // the camera a surface can still be inside the map.
    float sweep = 0, reach = farClip;
    if (L.type == LightType::Directional) {
        // A sphere round the part of the view within the shadow distance, so the map does not swim
        // as the camera turns; its centre snapped to whole texels so edges do not crawl as it moves.
        float hy = dist * std::tan(glm::radians(fov) * 0.5f), hx = hy * aspect;
        float r = std::sqrt(dist * dist * 0.25f + hy * hy + hx * hx);
        Vector3 centre = camPos + camFwd * (dist * 0.5f);
        glm::mat4 rot = glm::lookAtLH(Vector3(0), d, up);
        Vector3 lc = rot * glm::vec4(centre, 1);
        float texel = 2 * r / static_cast<float>(size);
        texelWorld_ = texel;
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
        texelWorld_ = L.range * std::tan(glm::radians(std::clamp(L.spotAngle, 1.0f, 170.0f)) * 0.5f) /
                      static_cast<float>(size);
        lightView = glm::lookAtLH(L.position, L.position + d, up);
        lightProj = glm::perspectiveLH_NO(glm::radians(std::clamp(L.spotAngle, 1.0f, 170.0f)), 1.0f, 0.05f,
                                          std::max(L.range, 0.1f));
    }
    glm::mat4 vp = lightProj * lightView;

    // The casters drawn, grouped by mesh: outside the map's volume a caster would be clipped away, and
    // one whose shadow cannot reach the part of the view inside the map darkens nothing seen.
    Frustum volume(vp);
    Frustum seen(
        glm::perspectiveLH_NO(glm::radians(fov), aspect, nearClip, std::max(reach, nearClip * 1.001f)) *
        view);
    keptItems_.clear();
    meshCasters_.assign(meshes.size(), 0);
    for (std::uint32_t i = 0; i < f.items.size(); ++i) {
        const DrawItem& it = f.items[i];
        if (it.castMode == ShadowCastingMode::Off) continue;
        const GpuMesh* m = assets.Mesh(it.mesh);
        if (!m) continue;
        ++stats.shadowCasters;
        if (statics.merged(i)) continue;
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
    meshStart_.resize(meshes.size() + 1);
    meshStart_[0] = 0;
    for (std::size_t k = 0; k < meshes.size(); ++k)
        meshStart_[k + 1] = meshStart_[k] + meshCasters_[k];
    instances_.resize(keptItems_.size());
    for (std::uint32_t i : keptItems_) {
        std::size_t k = f.items[i].mesh.value - 1;
        instances_[meshStart_[k] + --meshCasters_[k]] = f.items[i].model;
    }

    bool timing = timed_ && query_ != 0;
    // The wall-clock measure starts with the GPU idle, so it holds only this pass.
    std::chrono::steady_clock::time_point wall0;
    if (timed_) glFinish(), wall0 = std::chrono::steady_clock::now();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, size, size);
    glClearDepthf(1);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (timing) glBeginQuery(GL_TIME_ELAPSED_EXT, query_);
    depth_.Use();
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &vp[0][0]);
    // Both faces cast, so open meshes and planes shadow too; the offset keeps surfaces off themselves.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    // The cells in reach, by the same two tests on their bounds.
    bool cells = false;
    for (const gl::StaticBatches::Cell& c : statics.cells()) {
        if (c.shadowCount == 0 || !volume.SeesSphere(c.centre, c.radius)) continue;
        if (sweep > 0 && !seen.SeesSweep(c.centre, c.radius, d, sweep)) continue;
        if (!cells) {
            statics.BindTable();
            glUniform1i(table_, gl::kStaticTableUnit);
            cells = true;
        }
        glUniform1i(tableBase_, c.tableBase);
        glBindVertexArray(c.vao);
        glDrawElements(GL_TRIANGLES, c.shadowCount, GL_UNSIGNED_INT, nullptr);
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
        stats.shadowInstances += c.casters;
    }
    glUniform1i(tableBase_, -1);
    arrays_.BeginFrame();
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        auto n = static_cast<GLsizei>(meshStart_[k + 1] - meshStart_[k]);
        if (n == 0) continue;
        const GpuMesh& m = meshes[k];
        arrays_.Bind(k, m, &instances_[meshStart_[k]], static_cast<std::size_t>(n));
        glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr, n);
        ++stats.drawCalls;
        ++stats.shadowDrawCalls;
        stats.shadowInstances += n;
    }
    glBindVertexArray(0);
    glDisable(GL_POLYGON_OFFSET_FILL);
    if (timing) {
        glEndQuery(GL_TIME_ELAPSED_EXT);
        std::uint64_t ns = 0;
        getQuery_(query_, GL_QUERY_RESULT, &ns);
        GLint disjoint = 0;
        if (gles_) glGetIntegerv(GL_GPU_DISJOINT_EXT, &disjoint);
        stats.shadowGpuMs = disjoint ? -1 : static_cast<double>(ns) / 1e6;
    }
    if (timed_) {
        glFinish();
        stats.shadowWallMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    }
    return vp;
}

void ShadowPass::EnsureMap(int size) {
    if (texture_ && size == size_) return;
    DeleteMap();
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    // Linear filtering of a compared map weighs the comparisons of the four texels round a tap: every
    // filter's tap, the single hard one included, is that 2 x 2 comparison.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    fbo_ = gl::DepthFramebufferFor(texture_);
    size_ = size;
}

void ShadowPass::DeleteMap() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (texture_) glDeleteTextures(1, &texture_);
    fbo_ = texture_ = 0;
    size_ = 0;
}

GLuint ShadowPass::Texture(bool drawn) {
    if (drawn) return texture_;
    if (!dummy_) {
        glGenTextures(1, &dummy_);
        glBindTexture(GL_TEXTURE_2D, dummy_);
        const GLuint far = 0xFFFFFFFFu;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     &far);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return dummy_;
}

void ShadowPass::Shutdown() {
    depth_.Delete();
    arrays_.Shutdown();
    DeleteMap();
    if (dummy_) glDeleteTextures(1, &dummy_);
    if (query_) glDeleteQueries(1, &query_);
    dummy_ = query_ = 0;
}

} // namespace kestrin
