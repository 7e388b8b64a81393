// GLSL 3.30 sources of the renderer's programs. Colours arrive as seen on
// screen (sRGB); lighting runs in linear light and the result is encoded back.
#pragma once

namespace engine::render::shaders {

// Instanced lit surfaces: per-vertex position, normal, uv; per-instance model
// matrix, colour and flags. One source, compiled in variants by the defines
// the renderer puts before it (each 0 or 1):
//   VERTEX_LIT     light at the vertices (cheap fill for software rasterisers);
//                  shadows, textures and fog stay per pixel
//   SHADOWS        the sun's shadow map; SOFT_SHADOWS: nine taps instead of one
//   EXTRA_LIGHTS   spot, point and further directional lights
//   MAIN_TEX       the material has a main texture
//   DETAIL         the detail texture (keyword "_DETAIL_MULX2")
// Uniform-driven branches cost a software rasteriser nearly as much as the
// work they skip, so what a batch does not use is compiled out instead.
inline const char* kLightingChunk = R"(
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
#if EXTRA_LIGHTS
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightDir[8];
uniform vec4 uLightColor[8];
#endif

vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

// Sky from above, the ground's bounce from below.
vec3 Ambient(vec3 n) { return mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5); }

vec3 ExtraLight(vec3 world, vec3 n) {
    vec3 light = vec3(0.0);
#if EXTRA_LIGHTS
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight;
        float falloff = 1.0;
        if (uLightPos[i].w < 0.5) {
            toLight = -uLightDir[i].xyz;
        } else {
            vec3 d = uLightPos[i].xyz - world;
            float dist = length(d);
            toLight = d / max(dist, 1e-4);
            float k = clamp(1.0 - dist * dist / (uLightColor[i].w * uLightColor[i].w), 0.0, 1.0);
            falloff = k * k;
            if (uLightPos[i].w < 1.5) {
                float cosAngle = dot(-toLight, uLightDir[i].xyz);
                float outer = uLightDir[i].w;
                falloff *= smoothstep(outer, mix(outer, 1.0, 0.25), cosAngle);
            }
        }
        light += uLightColor[i].rgb * max(dot(n, toLight), 0.0) * falloff;
    }
#endif
    return light;
}

// A soft shoulder: values up to 0.8 stay, brighter ones ease towards 1.
vec3 Shoulder(vec3 c) {
    vec3 over = max(c - 0.8, 0.0);
    return min(c, 0.8) + 0.2 * (1.0 - exp(-over / 0.2));
}

// Linear light to what the screen shows.
vec3 Encode(vec3 c) { return pow(Shoulder(c), vec3(1.0 / 2.2)); }
)";

// Needs kLightingChunk ahead of it, which defines ToLinear, Ambient, ExtraLight and Encode.
// Attributes 3 to 6 carry the model matrix one column each. The normal divides by squared axis
// lengths because multiplying by the matrix puts one length back: under a scale of (2, 1, 1) the
// normal (1, 1, 0) becomes (0.25, 1, 0), then (0.5, 1, 0), and is normalised. The shadow lookup is
// pushed along that normal by uNormalOffset, so a surface is less likely to shade itself. With
// VERTEX_LIT both the sunlit and the shaded colour go out, since shadow is known only per pixel.
// The out variables must match kStandardFragment in each variant.
inline const char* kStandardVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iExtra;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;  // world to shadow-map texture space (0..1)
uniform float uNormalOffset;
uniform vec4 uMatColor;
uniform vec4 uMainST;        // scale xy, offset zw
uniform vec4 uDetailST;
uniform vec3 uCameraPos;
// A second material painting the same part (a layer) must land on the same depths.
invariant gl_Position;
out vec2 vUV;
out vec2 vDetailUV;
out vec3 vShadowPos;
out float vReceive;
#if VERTEX_LIT
out vec3 vLit;
out vec3 vShade;
out float vAlpha;
out vec3 vToCamera;
#else
out vec4 vAlbedo;
out vec3 vWorld;
out vec3 vNormal;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Normals under a scale without shear: divide by the squared axis lengths.
    mat3 m = mat3(model);
    vec3 invScale2 = vec3(1.0 / max(dot(m[0], m[0]), 1e-10), 1.0 / max(dot(m[1], m[1]), 1e-10),
                          1.0 / max(dot(m[2], m[2]), 1e-10));
    vec3 n = normalize(m * (aNormal * invScale2));
    vec4 albedo = vec4(ToLinear(uMatColor.rgb * iColor.rgb), uMatColor.a * iColor.a);
    vUV = aUV * uMainST.xy + uMainST.zw;
    vDetailUV = aUV * uDetailST.xy + uDetailST.zw;
    vShadowPos = (uShadowMatrix * vec4(world.xyz + n * uNormalOffset, 1.0)).xyz;
    vReceive = iExtra.x;
#if VERTEX_LIT
    vec3 base = Ambient(n) + ExtraLight(world.xyz, n);
    vec3 sun = uSunColor * max(dot(n, -uSunDir), 0.0);
    vShade = Encode(albedo.rgb * base);
    vLit = Encode(albedo.rgb * (base + sun));
    vAlpha = albedo.a;
    vToCamera = world.xyz - uCameraPos;
#else
    vAlbedo = albedo;
    vWorld = world.xyz;
    vNormal = n;
#endif
    gl_Position = uViewProj * world;
}
)";

// Also needs kLightingChunk. SunLit clamps the compared depth to 1, so points beyond the map's far
// plane compare as if on it, and the 0.0005 bias keeps a surface from shadowing itself through
// rounding. The edge fade works on distance to the nearest border: at 0.03 smoothstep gives 0.5,
// so a fully shadowed point that receives shadows keeps half the sun. A vReceive of 0 leaves the
// sun whole. Fog with start 50, end 150 and strength 0.8 gives 0.4 at 100 metres. The per-pixel
// path fogs in linear light before Encode, the vertex-lit path in already encoded colours.
inline const char* kStandardFragment = R"(
in vec2 vUV;
in vec2 vDetailUV;
in vec3 vShadowPos;
in float vReceive;
#if VERTEX_LIT
in vec3 vLit;
in vec3 vShade;
in float vAlpha;
in vec3 vToCamera;
#else
in vec4 vAlbedo;
in vec3 vWorld;
in vec3 vNormal;
uniform vec3 uCameraPos;
#endif
uniform sampler2D uMainTex;
uniform sampler2D uDetailTex;
uniform float uDetailScale;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform vec3 uFogColor;  // as seen on screen
uniform vec3 uFogRange;  // start, end (metres), strength
out vec4 fragColor;

// How much of the sun reaches this point, 0..1. Outside the map the border
// reads as lit; towards its edge the shadow fades instead of stopping at a line.
float SunLit() {
#if SHADOWS
    vec3 p = vShadowPos;
    float ref = min(p.z, 1.0) - 0.0005;
#if SOFT_SHADOWS
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel * 1.2, ref));
    float lit = sum / 9.0;
#else
    float lit = texture(uShadowMap, vec3(p.xy, ref));
#endif
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = smoothstep(0.0, 0.06, min(edge.x, edge.y));
    return mix(1.0, lit, fade * vReceive);
#else
    return 1.0;
#endif
}

float Fog(float distanceMetres) { return smoothstep(uFogRange.x, uFogRange.y, distanceMetres) * uFogRange.z; }

void main() {
#if VERTEX_LIT
    // Lit and unlit colours came encoded from the vertices; textures multiply
    // in screen terms, which the encoding's power curve keeps exact.
    vec3 c = mix(vShade, vLit, SunLit());
    float alpha = vAlpha;
#if MAIN_TEX
    vec4 t = texture(uMainTex, vUV);
    c *= pow(t.rgb, vec3(1.0 / 2.2));
    alpha *= t.a;
#endif
#if DETAIL
    // Detail ×2 in display terms: mid grey changes nothing.
    vec3 detail = pow(texture(uDetailTex, vDetailUV).rgb, vec3(1.0 / 2.2)) * 2.0;
    c *= mix(vec3(1.0), detail, clamp(uDetailScale, 0.0, 1.0));
#endif
    fragColor = vec4(mix(c, uFogColor, Fog(length(vToCamera))), alpha);
#else
    vec4 albedo = vAlbedo;
#if MAIN_TEX
    albedo *= texture(uMainTex, vUV);
#endif
#if DETAIL
    // Detail ×2 in display terms: mid grey changes nothing (2^2.2 in linear light).
    vec3 detail = texture(uDetailTex, vDetailUV).rgb * 4.5948;
    albedo.rgb *= mix(vec3(1.0), detail, clamp(uDetailScale, 0.0, 1.0));
#endif
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float sun = max(dot(n, -uSunDir), 0.0);
    if (sun > 0.0) sun *= SunLit();
    vec3 light = Ambient(n) + uSunColor * sun + ExtraLight(vWorld, n);
    vec3 color = albedo.rgb * light;
    color = mix(color, ToLinear(uFogColor), Fog(distance(vWorld, uCameraPos)));
    fragColor = vec4(Encode(color), albedo.a);
#endif
}
)";

// Depth only, from the sun.
inline const char* kShadowVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
}
)";

// The empty body is enough because depth comes from the gl_Position that kShadowVertex writes, and
// the rasteriser stores it without help from this stage. No colour output is declared, so only the
// depth result has meaning. Nothing is discarded or sampled either: a surface casts the shadow of
// its whole triangles, whatever the alpha of its material or texture. Cut-out shadows would need
// uv passed through the vertex stage and a discard here.
inline const char* kShadowFragment = R"(
void main() {}
)";

// Lines and particles: world positions, a colour as seen on screen, fogged.
inline const char* kSimpleVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aUV;
layout(location = 3) in float aMode;
uniform mat4 uViewProj;
out vec4 vColor;
out vec2 vUV;
out float vMode;
out vec3 vWorld;
void main() {
    vColor = aColor;
    vUV = aUV;
    vMode = aMode;
    vWorld = aPosition;
    gl_Position = uViewProj * vec4(aPosition, 1.0);
}
)";

inline const char* kSimpleFragment = R"(
in vec4 vColor;
in vec2 vUV;
in float vMode;
in vec3 vWorld;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFogRange;
out vec4 fragColor;
void main() {
    vec4 c = vColor;
    if (vMode > 0.5) {
        float r = length(vUV * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(0.55, 1.0, r);
        c.rgb *= 1.0 + 0.25 * (1.0 - r);
    }
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uCameraPos)) * uFogRange.z;
    c.rgb = mix(c.rgb, uFogColor, fog);
    if (c.a <= 0.003) discard;
    fragColor = c;
}
)";

}  // namespace engine::render::shaders
