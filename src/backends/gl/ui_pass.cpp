/*
 * Turns a frame's quad list into vertices and draws them over the scene, clipped per fragment.
 * Init must succeed first, as Draw does nothing without a program. Each Draw brings the atlas
 * texture up to date, rewrites the whole vertex buffer, then issues one call per run of quads
 * sharing a texture, in list order so later quads cover earlier ones. Texture unit 0 holds the
 * atlas and unit 1 the sprite. The version, size and index count kept between frames decide what
 * is uploaded again, and Shutdown clears what would be stale.
 */
#include "backends/gl/ui_pass.h"

#include "backends/gl/gl_calls.h"

#include <algorithm>
#include <string>

namespace kestrin {

namespace {

// Positions in pixels from the top left; clipping by the quad's own rect in the fragment stage, so a scrolled
// list needs no scissor change between quads.
const char* const kVertex = R"(
uniform vec2 uScreen;
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aClip;
out vec2 vUv;
out vec4 vColor;
out vec4 vClip;
out vec2 vPix;
void main() {
    vUv = aUv;
    vColor = aColor;
    vClip = aClip;
    vPix = aPos;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Atlas quads take the atlas as coverage of their colour; sprite quads (one texture per draw) are tinted
// by it.
const char* const kFragment = R"(
precision mediump float;
uniform sampler2D uAtlas;
uniform sampler2D uSprite;
uniform int uUseSprite;
in vec2 vUv;
in vec4 vColor;
in vec4 vClip;
in vec2 vPix;
out vec4 fragColor;
void main() {
    if (vClip.z >= 0.0 && (vPix.x < vClip.x || vPix.y < vClip.y || vPix.x >= vClip.x + vClip.z ||
                           vPix.y >= vClip.y + vClip.w))
        discard;
    if (uUseSprite == 1)
        fragColor = vColor * texture(uSprite, vUv);
    else
        fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

// Position, atlas or sprite coordinates, colour and clip rect: 12 floats, 48 bytes. The attribute
// offsets 0, 2, 4 and 8 in Init and Draw follow this layout and must change with it.
constexpr int kFloatsPerVertex = 2 + 2 + 4 + 4;

} // namespace

// The GL names go with the context; Shutdown frees them earlier while the context is current.
UiPass::~UiPass() = default;

// A second call with a live program returns true at once and makes nothing new. When the batch
// fails, it returns before the white texture and the sampler exist.
bool UiPass::Init(std::string* error, const std::string& header) {
    if (batch_.program.id()) return true;
    if (!batch_.Init(header, kVertex, kFragment, "UI shader: ", error, [] {
            const GLsizei stride = kFloatsPerVertex * sizeof(float);
            auto attrib = [&](GLuint loc, GLint n, int offset) {
                glEnableVertexAttribArray(loc);
                glVertexAttribPointer(
                    loc, n, GL_FLOAT, GL_FALSE, stride,
                    reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset * sizeof(float))));
            };
            attrib(0, 2, 0);
            attrib(1, 2, 2);
            attrib(2, 4, 4);
            attrib(3, 4, 8);
        }))
        return false;
    spriteLoc_ = batch_.program.Uniform("uSprite");
    useSpriteLoc_ = batch_.program.Uniform("uUseSprite");
    // A sprite whose texture the renderer no longer knows draws as its flat colour.
    const unsigned char white[4] = {255, 255, 255, 255};
    // A single texel is already a full mipmap chain, so this texture is complete even under the
    // mipmapping filter of the sprite sampler.
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The renderer's textures repeat for the scene; a sprite's edge must not pick up its opposite edge.
    glGenSamplers(1, &spriteSampler_);
    // A bound sampler object overrides the texture's own filter and wrap settings, so the shared
    // textures themselves stay unchanged.
    glSamplerParameteri(spriteSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(spriteSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(spriteSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(spriteSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// Clearing hasAtlas_ and indexQuads_ matters as much as freeing the names: after another Init, the
// next Draw then sends the whole atlas and fills the index buffer again.
void UiPass::Shutdown() {
    if (!batch_.program.id()) return;
    glDeleteTextures(1, &white_);
    glDeleteSamplers(1, &spriteSampler_);
    batch_.Delete();
    white_ = spriteSampler_ = 0;
    hasAtlas_ = false;
    indexQuads_ = 0;
}

void UiPass::Draw(const std::vector<UiQuad>& quads, const UiAtlas& atlas, int width, int height) {
    if (!batch_.program.id() || quads.empty() || width <= 0 || height <= 0) return;
    if (!gl::AtlasUsable(atlas)) return;

    glBindTexture(GL_TEXTURE_2D, batch_.texture);
    if (!hasAtlas_ || atlas.version != atlasVersion_) {
        // Rows are single bytes and the width need not be a multiple of four; the default
        // alignment of 4 would skew such rows.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // A texture one copy behind takes only the new glyphs' rectangle; anything else, the whole atlas.
        const bool part = hasAtlas_ && atlas.changedSince != 0 && atlas.changedSince == atlasVersion_ &&
                          atlas.width == atlasWidth_ && atlas.height == atlasHeight_ && atlas.changedX >= 0 &&
                          atlas.changedY >= 0 && atlas.changedW >= 0 && atlas.changedH >= 0 &&
                          atlas.changedX + atlas.changedW <= atlas.width &&
                          atlas.changedY + atlas.changedH <= atlas.height;
        // With version 4 in the texture, an atlas at version 5 changed since 4 sends its
        // rectangle. One at version 6 changed since 5 is sent whole, because the step in between
        // was missed. An empty rectangle uploads nothing, yet the version is still recorded below.
        if (part) {
            if (atlas.changedW > 0 && atlas.changedH > 0) {
                // The rectangle lies inside full-width rows, so GL must step by the atlas width.
                // In an atlas 512 wide, a change at x 10, y 3 starts at byte 3 * 512 + 10 = 1546.
                glPixelStorei(GL_UNPACK_ROW_LENGTH, atlas.width);
                glTexSubImage2D(GL_TEXTURE_2D, 0, atlas.changedX, atlas.changedY, atlas.changedW,
                                atlas.changedH, GL_RED, GL_UNSIGNED_BYTE,
                                atlas.coverage.data() +
                                    static_cast<std::size_t>(atlas.changedY) *
                                        static_cast<std::size_t>(atlas.width) +
                                    static_cast<std::size_t>(atlas.changedX));
                glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                ++atlasPartUploads_;
            }
        } else {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.width, atlas.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                         atlas.coverage.data());
            // The size is remembered because a partial update is valid only while the texture's
            // storage matches the atlas.
            atlasWidth_ = atlas.width;
            atlasHeight_ = atlas.height;
            ++atlasWholeUploads_;
        }
        atlasVersion_ = atlas.version;
        hasAtlas_ = true;
    }

    vertices_.clear();
    vertices_.reserve(quads.size() * 4 * kFloatsPerVertex);
    for (const UiQuad& q : quads) {
        // Corners run top left, top right, bottom right, bottom left; the index pattern 0, 1, 2,
        // 0, 2, 3 relies on that order.
        const float xs[4] = {q.x, q.x + q.w, q.x + q.w, q.x};
        const float ys[4] = {q.y, q.y, q.y + q.h, q.y + q.h};
        const float us[4] = {q.u0, q.u1, q.u1, q.u0};
        const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
        for (int k = 0; k < 4; ++k) {
            // Colour and clip rect are the same at all four corners, so interpolation hands every
            // fragment the quad's own values.
            const float v[kFloatsPerVertex] = {xs[k],     ys[k],     us[k],    vs[k],    q.color.r, q.color.g,
                                               q.color.b, q.color.a, q.clip.x, q.clip.y, q.clip.z,  q.clip.w};
            vertices_.insert(vertices_.end(), v, v + kFloatsPerVertex);
        }
    }

    glBindVertexArray(batch_.vao);
    glBindBuffer(GL_ARRAY_BUFFER, batch_.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(float)), vertices_.data(),
                 GL_STREAM_DRAW);
    // 16-bit indices cover 16384 quads per draw; a longer list is drawn in batches.
    constexpr std::size_t kBatch = 16384;
    // The index buffer only grows: 10 quads make room for 256, 300 for 300, and 20000 for the
    // limit of 16384, after which it is never refilled. The element buffer binding belongs to the
    // vertex array, so that must be bound by now.
    if (indexQuads_ < std::min(quads.size(), kBatch)) {
        indexQuads_ = std::min(std::max(quads.size(), std::size_t(256)), kBatch);
        std::vector<std::uint16_t> idx;
        idx.reserve(indexQuads_ * 6);
        for (std::size_t i = 0; i < indexQuads_; ++i) {
            // The last quad of a full batch starts at 16383 * 4 = 65532 and ends at 65535, the
            // largest 16-bit value.
            auto b = static_cast<std::uint16_t>(i * 4);
            for (std::uint16_t o : {0, 1, 2, 0, 2, 3})
                idx.push_back(static_cast<std::uint16_t>(b + o));
        }
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(std::uint16_t)),
                     idx.data(), GL_STATIC_DRAW);
    }

    batch_.Begin(width, height);
    glUniform1i(spriteLoc_, 1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, batch_.texture);
    glBindSampler(1, spriteSampler_);
    // Matches neither 0 nor 1, so the first run always sets the uniform.
    int useSprite = -1;
    for (std::size_t first = 0, n = 0; first < quads.size(); first += n) {
        // One draw per run of quads with the same texture, at most a batch long.
        const TextureId tex = quads[first].texture;
        n = 1;
        // Only neighbours are joined, never sorted: textures A, A, none, none, A make three draws.
        while (first + n < quads.size() && n < kBatch && quads[first + n].texture == tex)
            ++n;
        if ((tex ? 1 : 0) != useSprite) {
            useSprite = tex ? 1 : 0;
            glUniform1i(useSpriteLoc_, useSprite);
        }
        if (tex) {
            unsigned name = textureName_ ? textureName_(tex) : 0;
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, name ? name : white_);
            glActiveTexture(GL_TEXTURE0);
        }
        // Each batch reuses the same indices over its own stretch of vertices.
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        // Byte offset of the run's first vertex: quad 100 starts at 100 * 4 * 48 = 19200. Moving
        // the attribute pointers lets the indices start from zero each time. They refer to the
        // buffer bound to GL_ARRAY_BUFFER, so the vertex buffer must still be bound here.
        const std::uintptr_t base = first * 4 * static_cast<std::uintptr_t>(stride);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(base));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + 2 * sizeof(float)));
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + 4 * sizeof(float)));
        glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + 8 * sizeof(float)));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_SHORT, nullptr);
    }
    glBindVertexArray(0);
    // A sampler left on unit 1 would override the settings of whatever texture is bound there
    // next.
    glBindSampler(1, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glDisable(GL_BLEND);
}

} // namespace kestrin
