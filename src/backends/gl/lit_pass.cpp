/*
 * Shades the frame's visible items with their lights, shadow and fog: still items from their
 * cells' combined buffers, the others as instanced runs. PickLights has to run before Draw, as it
 * fills the light slots that UploadLights, SlotOf and the choice of lights per draw all index.
 * Draw then selects the shader variant, sends the frame's uniforms and hands over to DrawItems,
 * which culls, sorts, batches and draws. One uniform, uTableBase, tells the vertex shader whether
 * an item's data comes from the cells' table or from instance attributes.
 */
#include "backends/gl/lit_pass.h"

#include "backends/gl/gl_colour.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kestrin {

namespace {

// The lit pass: one instanced draw per run of items sharing a mesh, a texture and a winding; everything else
// an item carries is an instance attribute (see LitPass::Instance), so items of different looks share a draw.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormalMatrix0;
layout(location = 8) in vec3 aNormalMatrix1;
layout(location = 9) in vec3 aNormalMatrix2;
layout(location = 10) in vec4 aColor;
layout(location = 11) in vec4 aEmission; // rgb linear, scaled by the emission factor; a receives shadows
layout(location = 12) in float aSlot;    // a still item's entry in the table of a cell's combined vertices
uniform mat4 uViewProj;
uniform int uTableBase; // -1: instance attributes; else the cell's first table entry
uniform highp sampler2D uTable;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
flat out vec4 vColor;
flat out vec4 vEmission;
vec3 ToLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
void main() {
    mat4 model;
    mat3 normalMatrix;
    if (uTableBase < 0) {
        model = mat4(aModel0, aModel1, aModel2, aModel3);
        normalMatrix = mat3(aNormalMatrix0, aNormalMatrix1, aNormalMatrix2);
        vColor = aColor;
        vEmission = aEmission;
    } else {
        // The same numbers as an instance's attributes, from the table (9 texels an entry, 113 a row).
        int s = uTableBase + int(aSlot + 0.5);
        ivec2 p = ivec2((s % 113) * 9, s / 113);
        model = mat4(texelFetch(uTable, p, 0), texelFetch(uTable, p + ivec2(1, 0), 0),
                     texelFetch(uTable, p + ivec2(2, 0), 0), texelFetch(uTable, p + ivec2(3, 0), 0));
        normalMatrix = mat3(texelFetch(uTable, p + ivec2(4, 0), 0).xyz, texelFetch(uTable, p + ivec2(5, 0), 0).xyz,
                            texelFetch(uTable, p + ivec2(6, 0), 0).xyz);
        vColor = texelFetch(uTable, p + ivec2(7, 0), 0);
        vEmission = texelFetch(uTable, p + ivec2(8, 0), 0);
    }
    vec4 world = model * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = normalize(normalMatrix * aNormal);
    vUv = aUv;
    // An item's colour is the same at every vertex: brought to linear terms here, not in every fragment.
    vColor = vec4(ToLinear(vColor.rgb), vColor.a);
    // A push along the normal of about one shadow texel keeps lit faces out of their own shadow.
    vShadow = uShadowMatrix * vec4(world.xyz + vNormal * uShadowNormalOffset, 1.0);
    gl_Position = uViewProj * world;
}
)";

// The shadow weights add up to a constant wherever the point lies in its texel. With four taps a
// side's weights are (3 - 2s) + (1 + 2s) = 4, so the sum is divided by 4 x 4 = 16; with nine they
// are (4 - 3s) + 7 + (1 + 3s) = 12, hence 144. A point or spot light fades to exactly zero at its
// range: at distance 5 with range 10 the factor is (1 - 0.25) squared, about 0.56.
constexpr const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vShadow;
flat in vec4 vColor;
flat in vec4 vEmission;
uniform sampler2D uTexture;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uLightList[8];    // the frame lights that reach this batch, ascending, -1 after the last
uniform vec4 uLightPos[32];   // xyz position, w type (0 directional, 1 point, 2 spot)
uniform vec4 uLightDir[32];   // xyz direction the light shines in, w range
uniform vec4 uLightColor[32]; // rgb colour times intensity, w cosine of the spot's half angle
uniform int uShadowLight;     // the light whose shadow map is bound, -1 for none
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;    // x: a texel's size in the map's terms, y: texels a side
uniform int uFogMode;         // -1 off, 0 linear, 1 exponential, 2 exponential squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;      // density, start, end
uniform float uExposure;
uniform int uToneMap;         // 0: the exposed linear light goes to the post-processing, which maps it
out vec4 fragColor;

// Colours and textures are stored as seen on screen; light adds up in linear terms.
vec3 ToLinear(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}
vec3 ToScreen(vec3 c) {
    c = clamp(c, 0.0, 1.0);
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
// A fitted filmic curve: a soft toe, a long shoulder, so a bright lamp rolls off into white instead of
// flattening everything near it.
vec3 Filmic(vec3 x) {
    return clamp((x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
}

// One compared tap is the hardware's 2 x 2 comparison, linearly weighted. Four or nine of them, placed and
// weighted by where the point lies within its texel, filter a tent 3 or 5 texels wide that slides smoothly
// as the point moves: the softness of many more plain taps at a fraction of the fetches.
float Tap(vec2 base, float u, float v, float z) {
    return texture(uShadowMap, vec3(base + vec2(u, v) * uShadowTexel.x, z));
}
float ShadowFactor() {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
#if SHADOW_TAPS == 1
    return texture(uShadowMap, p);
#else
    vec2 uv = p.xy * uShadowTexel.y;
    vec2 base = floor(uv + 0.5);
    vec2 s = uv + 0.5 - base;
    base = (base - 0.5) * uShadowTexel.x;
#if SHADOW_TAPS == 4
    vec2 w0 = 3.0 - 2.0 * s, w1 = 1.0 + 2.0 * s;
    vec2 o0 = (2.0 - s) / w0 - 1.0, o1 = s / w1 + 1.0;
    float sum = w0.x * w0.y * Tap(base, o0.x, o0.y, p.z) + w1.x * w0.y * Tap(base, o1.x, o0.y, p.z) +
                w0.x * w1.y * Tap(base, o0.x, o1.y, p.z) + w1.x * w1.y * Tap(base, o1.x, o1.y, p.z);
    return sum / 16.0;
#else
    vec2 w0 = 4.0 - 3.0 * s, w2 = 1.0 + 3.0 * s;
    vec2 o0 = (3.0 - 2.0 * s) / w0 - 2.0, o1 = (3.0 + s) / 7.0, o2 = s / w2 + 2.0;
    float row0 = w0.x * Tap(base, o0.x, o0.y, p.z) + 7.0 * Tap(base, o1.x, o0.y, p.z) +
                 w2.x * Tap(base, o2.x, o0.y, p.z);
    float row1 = w0.x * Tap(base, o0.x, o1.y, p.z) + 7.0 * Tap(base, o1.x, o1.y, p.z) +
                 w2.x * Tap(base, o2.x, o1.y, p.z);
    float row2 = w0.x * Tap(base, o0.x, o2.y, p.z) + 7.0 * Tap(base, o1.x, o2.y, p.z) +
                 w2.x * Tap(base, o2.x, o2.y, p.z);
    return (w0.y * row0 + 7.0 * row1 + w2.y * row2) / 144.0;
#endif
#endif
}

void main() {
    vec4 tex = texture(uTexture, vUv);
    vec4 base = vec4(vColor.rgb * ToLinear(tex.rgb), vColor.a * tex.a);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = uAmbient;
    // The shadow is looked up once, before the light loop: inside it, a rasteriser that runs both sides of
    // a branch across its lanes would run the filter's taps once for every light. Where the surface faces
    // away from the shadow's light the value goes unused, as that light then adds nothing.
    float shadow = 1.0;
    if (uShadowLight >= 0 && vEmission.a > 0.5) shadow = ShadowFactor();
    for (int k = 0; k < 8; ++k) {
        int i = uLightList[k];
        if (i < 0) break;
        int type = int(uLightPos[i].w + 0.5);
        vec3 l;
        float atten = 1.0;
        if (type == 0) {
            l = -uLightDir[i].xyz;
        } else {
            vec3 d = uLightPos[i].xyz - vWorld;
            float dist = length(d);
            l = d / max(dist, 1e-4);
            float r = max(uLightDir[i].w, 1e-3);
            float f = clamp(1.0 - (dist * dist) / (r * r), 0.0, 1.0);
            atten = f * f;
            if (type == 2) {
                float c = dot(-l, uLightDir[i].xyz);
                float outer = uLightColor[i].w;
                atten *= smoothstep(outer, mix(outer, 1.0, 0.2), c);
            }
        }
        float ndl = max(dot(n, l), 0.0);
        if (i == uShadowLight) atten *= shadow;
        light += uLightColor[i].rgb * ndl * atten;
    }
    vec3 color = (base.rgb * light + vEmission.rgb) * uExposure;
    if (uToneMap != 0) color = ToScreen(Filmic(color));
    // Fog is mixed in the terms written out; its colour comes in those terms, so that the far wall shows
    // the fog colour exactly as the level gives it.
    if (uFogMode >= 0) {
        float dist = length(vWorld - uCameraPos);
        float f;
        if (uFogMode == 0)
            f = (uFogParams.z - dist) / max(uFogParams.z - uFogParams.y, 1e-4);
        else if (uFogMode == 1)
            f = exp(-uFogParams.x * dist);
        else
            f = exp(-(uFogParams.x * dist) * (uFogParams.x * dist));
        color = mix(uFogColor, color, clamp(f, 0.0, 1.0));
    }
    fragColor = vec4(color, base.a);
}
)";

// The shader spells out the frame's 32 lights and a batch's eight.
static_assert(gl::kMaxLights == 32 && gl::kBatchLights == 8);

} // namespace

// Ties the layout of Instance to the locations declared in kLitVertex, so a change to one needs
// the other. A matrix attribute takes one location per column: the model's third column is
// location 5, 32 bytes into the matrix, and the normal matrix's second column is location 8, 12
// bytes in.
const gl::InstanceAttribute LitPass::kAttributes[kAttributeCount] = {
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

bool LitPass::Init(const std::string& header, std::string* error) {
    // One program for each shadow filter, so a frame runs only its own filter's taps, unrolled, with no
    // branch on the filter in every fragment.
    for (std::size_t k = 0; k < kFilterTaps.size(); ++k) {
        // The define goes after the header because GLSL wants a #version line ahead of any other
        // directive.
        std::string withTaps = header + "#define SHADOW_TAPS " + std::to_string(kFilterTaps[k]) + "\n";
        if (!variants_[k].Build(withTaps, kLitVertex, kLitFragment, "the lit shader does not build: ", error))
            return false;
    }
    // Starts with a valid variant_, program_ and set of locations, so that Draw needs to look them
    // up only when the wanted variant differs.
    UseVariant(0);
    return true;
}

// The uniforms are found again only when the filter changes, which a quality level change does.
void LitPass::UseVariant(std::size_t k) {
    variant_ = k;
    // A copy of the variant's program; variants_ remains the one that Shutdown deletes through.
    program_ = variants_[k];
    // Locations belong to one linked program, so none found for the previous variant may be
    // carried over.
    viewProj_ = program_.Uniform("uViewProj");
    shadowMatrix_ = program_.Uniform("uShadowMatrix");
    shadowNormalOffset_ = program_.Uniform("uShadowNormalOffset");
    texture_ = program_.Uniform("uTexture");
    ambient_ = program_.Uniform("uAmbient");
    cameraPos_ = program_.Uniform("uCameraPos");
    lightList_ = program_.Uniform("uLightList");
    tableBase_ = program_.Uniform("uTableBase");
    table_ = program_.Uniform("uTable");
    lightPos_ = program_.Uniform("uLightPos");
    lightDir_ = program_.Uniform("uLightDir");
    lightColor_ = program_.Uniform("uLightColor");
    shadowLight_ = program_.Uniform("uShadowLight");
    shadowMap_ = program_.Uniform("uShadowMap");
    shadowTexel_ = program_.Uniform("uShadowTexel");
    fogMode_ = program_.Uniform("uFogMode");
    fogColor_ = program_.Uniform("uFogColor");
    fogParams_ = program_.Uniform("uFogParams");
    exposure_ = program_.Uniform("uExposure");
    toneMap_ = program_.Uniform("uToneMap");
}

// Turns an index into the frame's lights into the slot the shader knows that light by. Gives -1
// when the light was not kept, which can happen even to the main light: PickLights may choose one
// of zero intensity and then leave it out of the slots.
int LitPass::SlotOf(int i) const {
    int slot = -1;
    for (int k = 0; k < lights_; ++k)
        if (lightIndex_[k] == i) slot = k;
    return slot;
}

void LitPass::Draw(const RenderFrame& f, const SceneView& v, const ShadowInput& shadow, bool linearOut,
                   const GpuAssets& assets, const gl::StaticBatches& statics, GlFrameStats& stats) {
    // The filter of the frame's quality level: the widest one its taps reach, at least the single tap.
    std::size_t variant = 0;
    // The last entry that fits wins, so kFilterTaps has to be in ascending order. With 5 taps
    // allowed, an entry of 4 is taken and one of 9 is not.
    for (std::size_t k = 1; k < kFilterTaps.size(); ++k)
        if (f.shadows.taps >= kFilterTaps[k]) variant = k;
    if (variant != variant_) UseVariant(variant);
    // The glUniform calls write into the program in use, so this comes before them all. Each
    // variant keeps its own uniform values, and sending the frame's values again below stops a
    // variant from drawing with those of the last frame it was used in.
    program_.Use();
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, &v.viewProj[0][0]);
    glUniformMatrix4fv(shadowMatrix_, 1, GL_FALSE, &shadow.matrix[0][0]);
    // One and a half texels in world units: a texel of 0.02 moves the looked-up point 0.03 along
    // the normal.
    glUniform1f(shadowNormalOffset_, shadow.map.texelWorld() * 1.5f);
    glm::vec3 ambient = gl::SrgbToLinear(f.ambient);
    glUniform3f(ambient_, ambient.r, ambient.g, ambient.b);
    glUniform1f(exposure_, gl::kExposure);
    glUniform3f(cameraPos_, v.position.x, v.position.y, v.position.z);
    UploadLights(f);
    // This is a slot, not an index into f.lights, because the shader compares it with the entries
    // of uLightList.
    glUniform1i(shadowLight_, shadow.light);
    // The floor of 1 avoids a division by zero when the map has no size. A map of 1024 sends
    // 1/1024 and 1024.
    float size = static_cast<float>(std::max(1, shadow.map.size()));
    glUniform2f(shadowTexel_, 1.0f / size, size);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow.map.Texture(shadow.light >= 0));
    // The shadow sampler needs a unit of its own even when no light casts: GL refuses a draw in
    // which samplers of different types share a unit.
    glUniform1i(shadowMap_, 1);
    glUniform1i(texture_, 0);
    // The clamp sends a mode outside the enum to the nearest one the shader handles, so 3 would be
    // drawn as 2; -1 is kept for fog switched off.
    glUniform1i(fogMode_, f.fog.enabled ? std::clamp(static_cast<int>(f.fog.mode), 0, 2) : -1);
    glUniform1i(toneMap_, linearOut ? 0 : 1);
    // The shader mixes fog in after its optional tone mapping, so the fog colour must be in the
    // same terms as the output: exposed linear light when a later pass maps it, screen colour
    // otherwise.
    if (linearOut)
        glUniform3f(fogColor_, gl::ExposedLinearFor(f.fog.color.r), gl::ExposedLinearFor(f.fog.color.g),
                    gl::ExposedLinearFor(f.fog.color.b));
    else
        glUniform3f(fogColor_, f.fog.color.r, f.fog.color.g, f.fog.color.b);
    glUniform3f(fogParams_, f.fog.density, f.fog.start, f.fog.end);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // DrawItems assumes this winding when it starts and changes it only for mirrored draws.
    glFrontFace(GL_CCW);
    // Texture binds act on the active unit, so going on with unit 1 would replace the shadow map
    // with the first item's texture.
    glActiveTexture(GL_TEXTURE0);
    DrawItems(f, v.viewProj, assets, statics, stats);
}

void LitPass::Shutdown() {
    for (gl::Program& p : variants_)
        p.Delete();
    // The program was already deleted through variants_, so the copy is only dropped.
    program_ = {};
    arrays_.Shutdown();
}

// The still items' cells in view, one draw per texture and winding of each, then the other items in view,
// one instanced draw per run that shares a mesh, a texture and a winding (the only state a draw must hold
// still); matrices, colour, emission and the receive-shadows flag go per instance. Runs are drawn in the
// order of their first item and each run's items in frame order, so the picture is the same every time: the
// lit pass blends nothing, so only coplanar ties could tell the order. Each draw loops over the lights that
// reach its bounds.
void LitPass::DrawItems(const RenderFrame& f, const glm::mat4& viewProj, const GpuAssets& assets,
                        const gl::StaticBatches& statics, GlFrameStats& stats) {
    Frustum view(viewProj);
    entries_.clear();
    for (std::uint32_t i = 0; i < f.items.size(); ++i) {
        const DrawItem& it = f.items[i];
        // Merged items are drawn with their cell further down, so taking them here as well would
        // draw them twice.
        if (it.castMode == ShadowCastingMode::ShadowsOnly || statics.merged(i)) continue;
        const GpuMesh* m = assets.Mesh(it.mesh);
        // An id of zero or past the end gives null and the item is skipped. This is what lets the
        // later loop dereference the mesh without testing it again.
        if (!m || !view.Sees(*m, it.model)) continue;
        std::uint64_t texture = assets.Texture(it.texture) ? it.texture.value : 0; // 0: the white texel
        // A mirrored transform turns the winding round, which the draw's face culling must know.
        std::uint64_t mirrored = glm::determinant(glm::mat3(it.model)) < 0 ? 1 : 0;
        glm::vec3 c;
        float r;
        Frustum::Sphere(*m, it.model, c, r);
        // Cell numbers are ints, and a float too large for one has no defined conversion. A centre
        // a million units out or more on an axis, or one that is NaN, fails the comparison and
        // goes into cell (0, 0, 0) instead.
        auto cell = glm::all(glm::lessThan(glm::abs(c), glm::vec3(1e6f))) ? gl::StaticBatches::LitCellOf(c)
                                                                          : std::tuple<int, int, int>{};
        // The key holds the mesh id in its upper 32 bits, the texture id from bit 1 up and the
        // mirrored flag in bit 0. Mesh 3 with texture 5, mirrored, gives 3 in the upper half and 5
        // * 2 + 1 = 11 in the lower. Texture ids must therefore stay below 2 to the 31st.
        entries_.push_back({(std::uint64_t{it.mesh.value} << 32) | (texture << 1) | mirrored, cell, i});
    }
    // Items that can share a draw become neighbours. The item index is unique and settles ties, so
    // the order is the same each time although std::sort is not stable.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.key, a.cell, a.item) < std::tie(b.key, b.cell, b.item);
    });
    // Instances lie in the same order as entries_, so a batch is one contiguous range, given by
    // its start and count.
    instances_.resize(entries_.size());
    batches_.clear();
    for (std::uint32_t k = 0; k < entries_.size(); ++k) {
        const Entry& e = entries_[k];
        const DrawItem& it = f.items[e.item];
        Instance& in = instances_[k];
        in.model = it.model;
        // The inverse transpose keeps normals perpendicular to their surface under uneven scale: a
        // stretch by 2 along x scales a normal's x by 0.5. Its length is put right in the shader.
        in.normal = glm::transpose(glm::inverse(glm::mat3(it.model)));
        in.color = glm::vec4(it.color.r, it.color.g, it.color.b, it.color.a);
        // The factor multiplies linear light, so the conversion comes first. The shader reads the
        // fourth component as a flag, set when above 0.5.
        in.emission =
            glm::vec4(gl::SrgbToLinear(it.emission) * it.emissionFactor, it.receiveShadows ? 1.0f : 0.0f);
        glm::vec3 c;
        float r;
        Frustum::Sphere(*assets.Mesh(it.mesh), it.model, c, r);
        // A change of cell starts a new batch even when the key is equal, which keeps the batch's
        // bounds compact and its list of lights local. The box begins inside out, so the first
        // sphere sets both corners. The first entry of a run also has its lowest item index, which
        // the sort of batches relies on.
        if (k == 0 || e.key != entries_[k - 1].key || e.cell != entries_[k - 1].cell)
            batches_.push_back({e.key, e.item, k, 0, glm::vec3(1e30f), glm::vec3(-1e30f)});
        Batch& b = batches_.back();
        ++b.count;
        b.lo = glm::min(b.lo, c - r);
        b.hi = glm::max(b.hi, c + r);
    }
    // Only the batches move; their start still points at the right range, since instances_ stays
    // as it is.
    std::sort(batches_.begin(), batches_.end(),
              [](const Batch& a, const Batch& b) { return a.firstItem < b.firstItem; });

    // Texture, winding and lights are set only where they change between draws.
    GLuint bound = 0;
    // Matches the counter-clockwise winding that Draw has just set, so the first unmirrored draw
    // needs no call.
    bool cw = false;
    int list[gl::kBatchLights];
    // ChooseLights writes slots or -1, so -2 can match nothing and the first draw is certain to
    // upload its list.
    std::fill(list, list + gl::kBatchLights, -2);
    auto setTexture = [&](std::uint32_t texture) {
        // Zero stands for the white texel; other ids are one above their index.
        GLuint id = texture ? assets.textures[texture - 1].id : assets.white;
        if (id != bound) glBindTexture(GL_TEXTURE_2D, id), bound = id;
    };
    auto setWinding = [&](bool mirrored) {
        if (mirrored != cw) cw = mirrored, glFrontFace(cw ? GL_CW : GL_CCW);
    };
    auto setLights = [&](const glm::vec3& c, float r) {
        int chosen[gl::kBatchLights];
        // Works on slotLights_, so the numbers chosen are slots, which index the uniform arrays
        // filled by UploadLights.
        gl::ChooseLights(slotLights_, static_cast<std::size_t>(lights_), c, r, chosen);
        if (std::equal(chosen, chosen + gl::kBatchLights, list)) return;
        std::copy(chosen, chosen + gl::kBatchLights, list);
        glUniform1iv(lightList_, gl::kBatchLights, list);
    };

    // The cells' draws in view, by texture and winding so each texture is bound once.
    cellDraws_.clear();
    const auto& cells = statics.cells();
    for (std::uint32_t k = 0; k < cells.size(); ++k)
        if (!cells[k].lit.empty() && view.SeesSphere(cells[k].centre, cells[k].radius))
            for (std::uint32_t r = 0; r < cells[k].lit.size(); ++r)
                cellDraws_.push_back({k, r});
    // The stable sort leaves draws of equal texture and winding in cell order, which keeps the
    // picture repeatable and lets neighbouring draws of one cell share its set-up.
    std::stable_sort(cellDraws_.begin(), cellDraws_.end(), [&](const CellDraw& a, const CellDraw& b) {
        const auto &ra = cells[a.cell].lit[a.range], &rb = cells[b.cell].lit[b.range];
        return ra.texture != rb.texture ? ra.texture < rb.texture : ra.mirrored < rb.mirrored;
    });
    if (!cellDraws_.empty()) {
        statics.BindTable();
        glUniform1i(table_, gl::kStaticTableUnit);
    }
    // No cell has this index, so the first draw sets up its cell.
    std::uint32_t lastCell = 0xFFFFFFFFu;
    for (const CellDraw& d : cellDraws_) {
        const gl::StaticBatches::Cell& c = cells[d.cell];
        const gl::StaticBatches::LitRange& r = c.lit[d.range];
        if (d.cell != lastCell) {
            lastCell = d.cell;
            // The shader adds a vertex's own slot to this base to find its table entry. Base 110
            // and slot 5 make entry 115, which is the third entry of the second row (115 % 113 =
            // 2, 115 / 113 = 1), so its texels start at x = 18, y = 1.
            glUniform1i(tableBase_, c.tableBase);
            setLights(c.centre, c.radius);
            glBindVertexArray(c.vao);
        }
        setTexture(r.texture);
        setWinding(r.mirrored);
        // With an index buffer in the vertex array, the pointer argument is a byte offset into
        // that buffer.
        glDrawElements(GL_TRIANGLES, r.count, GL_UNSIGNED_INT, reinterpret_cast<void*>(r.offset));
        ++stats.drawCalls;
        ++stats.litDrawCalls;
        stats.litInstances += r.drawn;
    }
    // Sends the shader back to instance attributes. The value stays in the program, so without
    // this the runs below would read their matrices from the last cell's table entries.
    glUniform1i(tableBase_, -1);

    // Must come before the first Bind; otherwise the batches would go on past last frame's arrays
    // and keep making new ones.
    arrays_.BeginFrame();
    for (const Batch& b : batches_) {
        std::size_t mesh = (b.key >> 32) - 1;
        // Shifting the key right by one brings the mesh id's lowest bit down to bit 31, and the
        // mask removes it. For mesh 3 and texture 5 this leaves 5.
        setTexture(static_cast<std::uint32_t>(b.key >> 1) & 0x7FFFFFFFu);
        setWinding((b.key & 1) != 0);
        // The sphere around the batch's box: a box from (0, 0, 0) to (2, 4, 4) has its centre at
        // (1, 2, 2) and a diagonal of 6, so a radius of 3.
        setLights((b.lo + b.hi) * 0.5f, glm::length(b.hi - b.lo) * 0.5f);
        const GpuMesh& m = assets.meshes[mesh];
        arrays_.Bind(mesh, m, &instances_[b.start], b.count);
        glDrawElementsInstanced(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        ++stats.drawCalls;
        ++stats.litDrawCalls;
        stats.litInstances += static_cast<int>(b.count);
    }
    // Unbound so that a later index buffer bind cannot change the last batch's vertex array.
    glBindVertexArray(0);
    // The last draw may have been mirrored, and the winding is context state that would carry over
    // into whatever is drawn next.
    glFrontFace(GL_CCW);
}

// Chooses the main light, kept as an index into f.lights, and then fills at most kMaxLights slots.
// UploadLights reads f.lights again through lightIndex_, so Draw must be given the same frame.
void LitPass::PickLights(const RenderFrame& f, const Vector3& camPos) {
    lights_ = 0;
    mainLight_ = -1;
    // The main light: the brightest shadow-casting directional light, else the brightest spot light
    // that casts shadows.
    float best = -1;
    for (std::size_t i = 0; i < f.lights.size(); ++i) {
        const LightItem& L = f.lights[i];
        if (!L.castShadows || (L.type != LightType::Directional && L.type != LightType::Spot)) continue;
        // The bonus lets a directional light of intensity 1 beat a spot of 500. On a tie the
        // earlier light stays, as only a higher score replaces it.
        float score = L.intensity + (L.type == LightType::Directional ? 1e6f : 0);
        if (score > best) best = score, mainLight_ = static_cast<int>(i);
    }
    float score[gl::kMaxLights];
    for (std::size_t i = 0; i < f.lights.size(); ++i) {
        const LightItem& L = f.lights[i];
        if (L.intensity <= 0 || L.type == LightType::Area) continue; // area lights are not drawn
        // Lower scores are kept first: the main light, then directional ones, then the rest by how
        // far the camera is from the edge of their range. A lamp 10 away with range 15 scores -5
        // and beats one 4 away with range 2, which scores 2.
        float s = static_cast<int>(i) == mainLight_  ? -2e9f
                  : L.type == LightType::Directional ? -1e9f
                                                     : glm::length(L.position - camPos) - L.range;
        gl::KeepBest(score, lightIndex_, lights_, gl::kMaxLights, s, static_cast<int>(i));
    }
    // Copies in slot order, so ChooseLights can run over a plain array and return slots directly.
    for (int k = 0; k < lights_; ++k)
        slotLights_[k] = f.lights[static_cast<std::size_t>(lightIndex_[k])];
}

void LitPass::UploadLights(const RenderFrame& f) {
    // Four floats a light, to match the shader's vec4 arrays. Only the first lights_ entries are
    // filled, and only those are sent.
    float pos[gl::kMaxLights * 4], dir[gl::kMaxLights * 4], col[gl::kMaxLights * 4];
    for (int i = 0; i < lights_; ++i) {
        const LightItem& L = f.lights[static_cast<std::size_t>(lightIndex_[i])];
        // A zero vector cannot be normalised without dividing by zero, so such a light shines
        // along +z.
        Vector3 d = glm::length(L.direction) > 0 ? glm::normalize(L.direction) : Vector3(0, 0, 1);
        pos[i * 4 + 0] = L.position.x, pos[i * 4 + 1] = L.position.y, pos[i * 4 + 2] = L.position.z;
        // The shader rounds this back to an int and expects 0 for directional, 1 for point and 2
        // for spot, so the enum's values matter here.
        pos[i * 4 + 3] = static_cast<float>(L.type);
        dir[i * 4 + 0] = d.x, dir[i * 4 + 1] = d.y, dir[i * 4 + 2] = d.z, dir[i * 4 + 3] = L.range;
        glm::vec3 c = gl::SrgbToLinear(L.color) * L.intensity;
        col[i * 4 + 0] = c.r, col[i * 4 + 1] = c.g, col[i * 4 + 2] = c.b;
        // A spot angle of 60 gives the cosine of 30 degrees, about 0.866. The clamp keeps the
        // cosine below 1, so that the two edges of the shader's smoothstep stay apart; equal edges
        // would leave its result undefined.
        col[i * 4 + 3] = std::cos(glm::radians(std::clamp(L.spotAngle, 1.0f, 179.0f) * 0.5f));
    }
    // With no lights the old values stay in the program unread, as the lists chosen for the draws
    // then hold only -1.
    if (lights_ > 0) {
        glUniform4fv(lightPos_, lights_, pos);
        glUniform4fv(lightDir_, lights_, dir);
        glUniform4fv(lightColor_, lights_, col);
    }
}

} // namespace kestrin
