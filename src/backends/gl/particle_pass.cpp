/*
 * Draws each particle system as sixteen camera-facing quads whose motion is worked out in the
 * vertex shader. Draw sets the camera axes and the puff colour once for all systems, then only the
 * origin and the time change between instanced calls. A puff's opacity is zero at both ends of its
 * life and peaks at 0.6 halfway, so its jump back to the origin is not seen.
 */
#include "backends/gl/particle_pass.h"

#include "backends/gl/gl_colour.h"

#include <algorithm>

namespace kestrin {

namespace {

// Particles: one instanced draw per system; each instance is one puff whose place along its two-second life
// comes from the game time and its index, so the stream needs no state on the CPU.
constexpr const char* kParticleVertex = R"(
uniform mat4 uViewProj;
uniform vec3 uOrigin;
uniform vec3 uRight;
uniform vec3 uUp;
uniform float uTime;
uniform float uCount;
out vec2 vCorner;
out float vAlpha;
float Hash(float n) { return fract(sin(n) * 43758.5453); }
void main() {
    const vec2 corners[6] = vec2[6](vec2(-1.0, -1.0), vec2(1.0, -1.0), vec2(1.0, 1.0), vec2(-1.0, -1.0),
                                    vec2(1.0, 1.0), vec2(-1.0, 1.0));
    vec2 c = corners[gl_VertexID];
    float i = float(gl_InstanceID);
    float phase = fract(uTime / 2.0 + i / uCount + Hash(i * 7.3) * 0.3);
    vec3 drift = vec3(Hash(i * 1.7) - 0.5, 0.0, Hash(i * 3.1) - 0.5) * 0.6 * phase;
    vec3 centre = uOrigin + drift + vec3(0.0, 0.8 * phase, 0.0);
    float size = 0.08 + 0.25 * phase;
    vCorner = c;
    vAlpha = 4.0 * phase * (1.0 - phase) * 0.6;
    gl_Position = uViewProj * vec4(centre + (uRight * c.x + uUp * c.y) * size, 1.0);
}
)";

// The colour leaves already multiplied by alpha, as Draw's blend function expects. Opacity reaches
// zero at distance 1 from the centre, which hides the quad's corners.
constexpr const char* kParticleFragment = R"(
precision mediump float;
in vec2 vCorner;
in float vAlpha;
uniform vec3 uColor;
out vec4 fragColor;
void main() {
    float a = vAlpha * (1.0 - smoothstep(0.3, 1.0, length(vCorner)));
    fragColor = vec4(uColor * a, a);
}
)";

} // namespace

bool ParticlePass::Init(const std::string& header, std::string* error) {
    if (!program_.Build(header, kParticleVertex, kParticleFragment,
                        "the particle shader does not build: ", error))
        return false;
    // It holds no attributes, but a desktop core profile does not draw without a vertex array
    // bound.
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
    // The shader divides the instance index by this same count, which starts puffs 1/16 of a life
    // (0.125 s) apart before their random offset.
    constexpr int kPuffs = 16;
    program_.Use();
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &viewProj[0][0]);
    // The camera's own axes in world space; corners are offset along them, so the quads stay
    // parallel to the screen.
    Vector3 right = f.camera.rotation * Vector3(1, 0, 0), up = f.camera.rotation * Vector3(0, 1, 0);
    glUniform3f(right_, right.x, right.y, right.z);
    glUniform3f(up_, up.x, up.y, up.z);
    glUniform1f(count_, static_cast<float>(kPuffs));
    // Lit by the scene's ambient light, so a puff in the dark stays dim.
    Color a = f.ambient;
    // No ambient light gives 0.4 and an ambient of 0.7 is capped at 1.
    Color puff(std::min(1.0f, 0.4f + a.r), std::min(1.0f, 0.4f + a.g), std::min(1.0f, 0.4f + a.b), 1);
    if (linearOut)
        puff = Color(gl::ExposedLinearFor(puff.r), gl::ExposedLinearFor(puff.g), gl::ExposedLinearFor(puff.b),
                     1);
    glUniform3f(color_, puff.r, puff.g, puff.b);
    glEnable(GL_BLEND);
    // The source is added as it is and the background scaled by 1 - alpha: at alpha 0.6, 40% of
    // the scene remains.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // If puffs wrote depth, a near one drawn first would cut away those behind it.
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
    // Depth clears obey this mask too, so it must be on again before the next one. Culling stays
    // off on return.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void ParticlePass::Shutdown() {
    program_.Delete();
    glDeleteVertexArrays(1, &vao_);
    vao_ = 0;
}

} // namespace kestrin
