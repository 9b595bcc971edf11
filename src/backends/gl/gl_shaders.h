#pragma once
// The renderer's shaders, GLSL ES 3.00; a desktop context gets the same bodies under "#version 330 core".
namespace kestrin::gl {

inline constexpr int kMaxLights = 8;
// Scales the linear light before the filmic curve: chosen so a lit room reads about as bright as it did
// when light was summed on screen terms.
inline constexpr float kExposure = 1.5f;

// Instance attributes: the model matrix at locations 3 to 6 (one column each) in both passes; the lit pass
// adds the normal matrix (7 to 9), the colour (10) and the emission with the receive-shadows flag (11).
inline constexpr int kInstanceModelLocation = 3;
inline constexpr int kInstanceNormalLocation = 7;
inline constexpr int kInstanceColorLocation = 10;
inline constexpr int kInstanceEmissionLocation = 11;

// The lit pass: one instanced draw per run of items sharing a mesh, a texture and a winding; everything else
// an item carries is an instance attribute (see LitInstance), so items of different looks share a draw.
inline constexpr const char* kLitVertex = R"(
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
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
uniform float uShadowNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vShadow;
flat out vec4 vColor;
flat out vec4 vEmission;
void main() {
    vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0);
    vWorld = world.xyz;
    vNormal = normalize(mat3(aNormalMatrix0, aNormalMatrix1, aNormalMatrix2) * aNormal);
    vUv = aUv;
    vColor = aColor;
    vEmission = aEmission;
    // A push along the normal of about one shadow texel keeps lit faces out of their own shadow.
    vShadow = uShadowMatrix * vec4(world.xyz + vNormal * uShadowNormalOffset, 1.0);
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kLitFragment = R"(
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
uniform int uLightCount;
uniform vec4 uLightPos[8];    // xyz position, w type (0 directional, 1 point, 2 spot)
uniform vec4 uLightDir[8];    // xyz direction the light shines in, w range
uniform vec4 uLightColor[8];  // rgb colour times intensity, w cosine of the spot's half angle
uniform int uShadowLight;     // the light whose shadow map is bound, -1 for none
uniform sampler2DShadow uShadowMap;
uniform vec2 uShadowTexel;
uniform int uShadowSoft;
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

float ShadowFactor() {
    vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    if (uShadowSoft == 0) return texture(uShadowMap, p);
    float sum = 0.0;
    for (int y = -2; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x)
            sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel, p.z));
    return sum / 25.0;
}

void main() {
    vec4 tex = texture(uTexture, vUv);
    vec4 base = vec4(ToLinear(vColor.rgb) * ToLinear(tex.rgb), vColor.a * tex.a);
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    vec3 light = uAmbient;
    for (int i = 0; i < 8; ++i) {
        if (i >= uLightCount) break;
        int type = int(uLightPos[i].w + 0.5);
        vec3 l;
        float atten = 1.0;
        if (type == 0) {
            l = -normalize(uLightDir[i].xyz);
        } else {
            vec3 d = uLightPos[i].xyz - vWorld;
            float dist = length(d);
            l = d / max(dist, 1e-4);
            float r = max(uLightDir[i].w, 1e-3);
            float f = clamp(1.0 - (dist * dist) / (r * r), 0.0, 1.0);
            atten = f * f;
            if (type == 2) {
                float c = dot(-l, normalize(uLightDir[i].xyz));
                float outer = uLightColor[i].w;
                atten *= smoothstep(outer, mix(outer, 1.0, 0.2), c);
            }
        }
        float ndl = max(dot(n, l), 0.0);
        if (i == uShadowLight && vEmission.a > 0.5 && ndl > 0.0) atten *= ShadowFactor();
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

// The shadow map: depth only, one instanced draw per mesh, each caster's model matrix an instance attribute
// at the same locations as the lit pass's.
inline constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPos, 1.0)); }
)";

// No colour is written: the fragment stage does nothing beyond the fixed depth test.
inline constexpr const char* kDepthFragment = R"(
precision mediump float;
void main() {}
)";

// Particles: one instanced draw per system; each instance is one puff whose place along its two-second life
// comes from the game time and its index, so the stream needs no state on the CPU.
inline constexpr const char* kParticleVertex = R"(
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

inline constexpr const char* kParticleFragment = R"(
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

inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

} // namespace kestrin::gl
