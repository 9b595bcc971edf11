#include "backends/gl/lit_pass.h"

#include "backends/gl/gl_colour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrin {

bool LitPass::Init(const std::string& header, std::string* error) {
    if (!program_.Build(header, gl::kLitVertex, gl::kLitFragment, "the lit shader does not build: ", error))
        return false;
    glGenBuffers(1, &instanceVbo_);
    viewProj_ = program_.Uniform("uViewProj");
    shadowMatrix_ = program_.Uniform("uShadowMatrix");
    shadowNormalOffset_ = program_.Uniform("uShadowNormalOffset");
    texture_ = program_.Uniform("uTexture");
    ambient_ = program_.Uniform("uAmbient");
    cameraPos_ = program_.Uniform("uCameraPos");
    lightCount_ = program_.Uniform("uLightCount");
    lightPos_ = program_.Uniform("uLightPos");
    lightDir_ = program_.Uniform("uLightDir");
    lightColor_ = program_.Uniform("uLightColor");
    shadowLight_ = program_.Uniform("uShadowLight");
    shadowMap_ = program_.Uniform("uShadowMap");
    shadowTexel_ = program_.Uniform("uShadowTexel");
    shadowSoft_ = program_.Uniform("uShadowSoft");
    fogMode_ = program_.Uniform("uFogMode");
    fogColor_ = program_.Uniform("uFogColor");
    fogParams_ = program_.Uniform("uFogParams");
    exposure_ = program_.Uniform("uExposure");
    toneMap_ = program_.Uniform("uToneMap");
    return true;
}

int LitPass::SlotOf(int i) const {
    int slot = -1;
    for (int k = 0; k < lights_; ++k)
        if (lightIndex_[k] == i) slot = k;
    return slot;
}

void LitPass::Draw(const RenderFrame& f, const SceneView& v, const ShadowInput& shadow, bool linearOut,
                   const GpuAssets& assets, GlFrameStats& stats) {
    program_.Use();
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &v.viewProj[0][0]);
    glUniformMatrix4fv(shadowMatrix_, 1, GL_FALSE, &shadow.matrix[0][0]);
    glUniform1f(shadowNormalOffset_, shadow.map.texelWorld() * 1.5f);
    glm::vec3 ambient = gl::SrgbToLinear(f.ambient);
    glUniform3f(ambient_, ambient.r, ambient.g, ambient.b);
    glUniform1f(exposure_, gl::kExposure);
    glUniform3f(cameraPos_, v.position.x, v.position.y, v.position.z);
    UploadLights(f);
    glUniform1i(shadowLight_, shadow.light);
    glUniform1i(shadowSoft_, f.shadows.soft ? 1 : 0);
    float texel = 1.0f / static_cast<float>(std::max(1, shadow.map.size()));
    glUniform2f(shadowTexel_, texel, texel);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow.map.Texture(shadow.light >= 0));
    glUniform1i(shadowMap_, 1);
    glUniform1i(texture_, 0);
    glUniform1i(fogMode_, f.fog.enabled ? std::clamp(f.fog.mode, 0, 2) : -1);
    glUniform1i(toneMap_, linearOut ? 0 : 1);
    if (linearOut)
        glUniform3f(fogColor_, gl::ExposedLinearFor(f.fog.color.r), gl::ExposedLinearFor(f.fog.color.g),
                    gl::ExposedLinearFor(f.fog.color.b));
    else
        glUniform3f(fogColor_, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    glUniform3f(fogParams_, f.fog.density, f.fog.start, f.fog.end);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glActiveTexture(GL_TEXTURE0);
    DrawItems(f, v.viewProj, assets, stats);
}

void LitPass::Shutdown() {
    program_.Delete();
    glDeleteBuffers(1, &instanceVbo_);
    instanceVbo_ = 0;
}

// The items in view, one instanced draw per run that shares a mesh, a texture and a winding (the only
// state a draw must hold still); matrices, colour, emission and the receive-shadows flag go per instance.
// Runs are drawn in the order of their first item and each run's items in frame order, so the picture
// is the same every time: the lit pass blends nothing, so only coplanar ties could tell the order.
void LitPass::DrawItems(const RenderFrame& f, const glm::mat4& viewProj, const GpuAssets& assets,
                        GlFrameStats& stats) {
    Frustum view(viewProj);
    entries_.clear();
    for (std::uint32_t i = 0; i < f.items.size(); ++i) {
        const DrawItem& it = f.items[i];
        if (it.castMode == 3) continue; // shadows only
        const GpuMesh* m = assets.Mesh(it.mesh);
        if (!m || !view.Sees(*m, it.model)) continue;
        std::uint64_t texture = assets.Texture(it.texture) ? it.texture.value : 0; // 0: the white texel
        // A mirrored transform turns the winding round, which the draw's face culling must know.
        std::uint64_t mirrored = glm::determinant(glm::mat3(it.model)) < 0 ? 1 : 0;
        entries_.push_back({(std::uint64_t{it.mesh.value} << 32) | (texture << 1) | mirrored, i});
    }
    if (entries_.empty()) return;
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return a.key != b.key ? a.key < b.key : a.item < b.item;
    });
    instances_.resize(entries_.size());
    batches_.clear();
    for (std::uint32_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        const DrawItem& it = f.items[e.item];
        Instance& in = instances_[k];
        in.model = it.model;
        in.normal = glm::transpose(glm::inverse(glm::mat3(it.model)));
        in.color = glm::vec4(it.color.r, it.color.g, it.color.b, it.color.a);
        in.emission =
            glm::vec4(gl::SrgbToLinear(it.emission) * it.emissionFactor, it.receiveShadows ? 1.0f : 0.0f);
        if (k == 0 || e.key != entries_[k - 1].key) batches_.push_back({e.key, e.item, k, 0});
        ++batches_.back().count;
    }
    std::sort(batches_.begin(), batches_.end(),
              [](const Batch& a, const Batch& b) { return a.firstItem < b.firstItem; });

    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances_.size() * sizeof(Instance)),
                 instances_.data(), GL_STREAM_DRAW);
    constexpr auto stride = static_cast<GLsizei>(sizeof(Instance));
    // Location, components and offset of each instance attribute.
    struct Attribute {
        GLuint location;
        GLint size;
        std::size_t offset;
    };
    static constexpr Attribute kAttributes[] = {
        {gl::kInstanceModelLocation + 0, 4, offsetof(Instance, model) + 0 * sizeof(glm::vec4)},
        {gl::kInstanceModelLocation + 1, 4, offsetof(Instance, model) + 1 * sizeof(glm::vec4)},
        {gl::kInstanceModelLocation + 2, 4, offsetof(Instance, model) + 2 * sizeof(glm::vec4)},
        {gl::kInstanceModelLocation + 3, 4, offsetof(Instance, model) + 3 * sizeof(glm::vec4)},
        {gl::kInstanceNormalLocation + 0, 3, offsetof(Instance, normal) + 0 * sizeof(glm::vec3)},
        {gl::kInstanceNormalLocation + 1, 3, offsetof(Instance, normal) + 1 * sizeof(glm::vec3)},
        {gl::kInstanceNormalLocation + 2, 3, offsetof(Instance, normal) + 2 * sizeof(glm::vec3)},
        {gl::kInstanceColorLocation, 4, offsetof(Instance, color)},
        {gl::kInstanceEmissionLocation, 4, offsetof(Instance, emission)},
    };
    for (const Batch& b : batches_) {
        const GpuMesh& m = assets.meshes[(b.key >> 32) - 1];
        auto texture = static_cast<std::uint32_t>(b.key >> 1) & 0x7FFFFFFFu;
        glBindTexture(GL_TEXTURE_2D, texture ? assets.textures[texture - 1].id : assets.white);
        glFrontFace(b.key & 1 ? GL_CW : GL_CCW);
        glBindVertexArray(m.vao);
        for (const Attribute& a : kAttributes) {
            glEnableVertexAttribArray(a.location);
            glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(b.start * sizeof(Instance) + a.offset));
            glVertexAttribDivisor(a.location, 1);
        }
        glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        // The shadow pass draws the same arrays with only the model matrix.
        for (const Attribute& a : kAttributes)
            glDisableVertexAttribArray(a.location);
        ++stats.drawCalls;
        ++stats.litDrawCalls;
        stats.litInstances += static_cast<int>(b.count);
    }
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
}

void LitPass::PickLights(const RenderFrame& f, const Vector3& camPos) {
    lights_ = 0;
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
        int slot = lights_;
        if (lights_ == gl::kMaxLights) {
            int worst = 0;
            for (int k = 1; k < lights_; ++k)
                if (score[k] > score[worst]) worst = k;
            if (score[worst] <= s) continue;
            slot = worst;
        } else {
            ++lights_;
        }
        score[slot] = s;
        lightIndex_[slot] = static_cast<int>(i);
    }
}

void LitPass::UploadLights(const RenderFrame& f) {
    float pos[gl::kMaxLights * 4], dir[gl::kMaxLights * 4], col[gl::kMaxLights * 4];
    for (int i = 0; i < lights_; ++i) {
        const LightItem& L = f.lights[static_cast<std::size_t>(lightIndex_[i])];
        Vector3 d = glm::length(L.direction) > 0 ? glm::normalize(L.direction) : Vector3(0, 0, 1);
        pos[i * 4 + 0] = L.position.x, pos[i * 4 + 1] = L.position.y, pos[i * 4 + 2] = L.position.z;
        pos[i * 4 + 3] = static_cast<float>(L.type);
        dir[i * 4 + 0] = d.x, dir[i * 4 + 1] = d.y, dir[i * 4 + 2] = d.z, dir[i * 4 + 3] = L.range;
        glm::vec3 c = gl::SrgbToLinear(L.color) * L.intensity;
        col[i * 4 + 0] = c.r, col[i * 4 + 1] = c.g, col[i * 4 + 2] = c.b;
        col[i * 4 + 3] = std::cos(glm::radians(std::clamp(L.spotAngle, 1.0f, 179.0f) * 0.5f));
    }
    glUniform1i(lightCount_, lights_);
    if (lights_ > 0) {
        glUniform4fv(lightPos_, lights_, pos);
        glUniform4fv(lightDir_, lights_, dir);
        glUniform4fv(lightColor_, lights_, col);
    }
}

} // namespace kestrin
