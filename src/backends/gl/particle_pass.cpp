#include "backends/gl/particle_pass.h"

#include "backends/gl/gl_colour.h"
#include "backends/gl/gl_shaders.h"

#include <algorithm>

namespace kestrin {

bool ParticlePass::Init(const std::string& header, std::string* error) {
    if (!program_.Build(header, gl::kParticleVertex, gl::kParticleFragment,
                        "the particle shader does not build: ", error))
        return false;
    glGenVertexArrays(1, &vao_);
    viewProj_ = program_.Uniform("uViewProj");
    origin_ = program_.Uniform("uOrigin");
    right_ = program_.Uniform("uRight");
    up_ = program_.Uniform("uUp");
    time_ = program_.Uniform("uTime");
    count_ = program_.Uniform("uCount");
    color_ = program_.Uniform("uColor");
    return true;
}

// Puffs blended over the scene, tested against its depth but not writing it.
void ParticlePass::Draw(const RenderFrame& f, const glm::mat4& viewProj, bool linearOut,
                        GlFrameStats& stats) {
    if (f.particles.empty()) return;
    constexpr int kPuffs = 16;
    program_.Use();
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &viewProj[0][0]);
    Vector3 right = f.camera.rotation * Vector3(1, 0, 0), up = f.camera.rotation * Vector3(0, 1, 0);
    glUniform3f(right_, right.x, right.y, right.z);
    glUniform3f(up_, up.x, up.y, up.z);
    glUniform1f(count_, static_cast<float>(kPuffs));
    // Lit by the scene's ambient light, so a puff in the dark stays dim.
    Color a = f.ambient;
    Color puff(std::min(1.0f, 0.4f + a.r), std::min(1.0f, 0.4f + a.g), std::min(1.0f, 0.4f + a.b), 1);
    if (linearOut)
        puff = Color(gl::ExposedLinearFor(puff.r), gl::ExposedLinearFor(puff.g), gl::ExposedLinearFor(puff.b),
                     1);
    glUniform3f(color_, puff.r, puff.g, puff.b);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(vao_);
    for (const ParticleItem& p : f.particles) {
        glUniform3f(origin_, p.position.x, p.position.y, p.position.z);
        glUniform1f(time_, p.time);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, kPuffs);
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void ParticlePass::Shutdown() {
    program_.Delete();
    glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
}

} // namespace kestrin
