// GLSL 3.30 sources of the renderer's programs. Colours arrive as seen on
// screen (sRGB); lighting runs in linear light and the result is encoded back.
#pragma once

namespace engine::render::shaders {

// Instanced lit surfaces: per-vertex position, normal, uv; per-instance model
// matrix, colour and flags.
inline const char* kStandardVertex = R"(#version 330 core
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
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out vec4 vShadowPos;
out float vReceive;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Normals under a scale without shear: divide by the squared axis lengths.
    mat3 m = mat3(model);
    vec3 invScale2 = vec3(1.0 / max(dot(m[0], m[0]), 1e-10), 1.0 / max(dot(m[1], m[1]), 1e-10),
                          1.0 / max(dot(m[2], m[2]), 1e-10));
    vec3 n = normalize(m * (aNormal * invScale2));
    vWorld = world.xyz;
    vNormal = n;
    vUV = aUV;
    vColor = iColor;
    vReceive = iExtra.x;
    vShadowPos = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
    gl_Position = uViewProj * world;
}
)";

inline const char* kStandardFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in vec4 vShadowPos;
in float vReceive;
uniform vec4 uMatColor;
uniform sampler2D uMainTex;
uniform float uMainTiling;
uniform sampler2D uDetailTex;
uniform float uDetailTiling;
uniform float uDetailScale;
uniform float uDetailOn;
uniform sampler2DShadow uShadowMap;
uniform float uShadowOn;
uniform float uShadowTexel;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightDir[8];
uniform vec4 uLightColor[8];
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFogRange;
out vec4 fragColor;

vec3 ToLinear(vec3 c) { return pow(max(c, vec3(0.0)), vec3(2.2)); }

float Shadow() {
    vec3 p = vShadowPos.xyz / vShadowPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(uShadowMap, vec3(p.xy + vec2(x, y) * uShadowTexel * 1.2, p.z - 0.0005));
    float lit = sum / 9.0;
    // Fade out towards the edge of the shadowed area instead of stopping at a line.
    vec2 edge = min(p.xy, 1.0 - p.xy);
    float fade = smoothstep(0.0, 0.06, min(edge.x, edge.y));
    return mix(1.0, lit, fade);
}

// A soft shoulder: values up to 0.8 stay, brighter ones ease towards 1.
vec3 Shoulder(vec3 c) {
    vec3 over = max(c - 0.8, 0.0);
    return min(c, 0.8) + 0.2 * (1.0 - exp(-over / 0.2));
}

void main() {
    vec4 albedo = vec4(ToLinear(uMatColor.rgb * vColor.rgb), uMatColor.a * vColor.a);
    albedo *= texture(uMainTex, vUV * uMainTiling);
    if (uDetailOn > 0.5) {
        // Detail ×2 in display terms: mid grey changes nothing (2^2.2 in linear light).
        vec3 detail = texture(uDetailTex, vUV * uDetailTiling).rgb * 4.5948;
        albedo.rgb *= mix(vec3(1.0), detail, clamp(uDetailScale, 0.0, 1.0));
    }
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;

    vec3 light = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5);
    float sun = max(dot(n, -uSunDir), 0.0);
    if (sun > 0.0 && uShadowOn > 0.5 && vReceive > 0.5) sun *= Shadow();
    light += uSunColor * sun;
    for (int i = 0; i < uLightCount; ++i) {
        vec3 toLight;
        float falloff = 1.0;
        if (uLightPos[i].w < 0.5) {
            toLight = -uLightDir[i].xyz;
        } else {
            vec3 d = uLightPos[i].xyz - vWorld;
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
    vec3 color = albedo.rgb * light;
    float fog = smoothstep(uFogRange.x, uFogRange.y, distance(vWorld, uCameraPos)) * uFogRange.z;
    color = mix(color, ToLinear(uFogColor), fog);
    fragColor = vec4(pow(Shoulder(color), vec3(1.0 / 2.2)), albedo.a);
}
)";

// Depth only, from the sun.
inline const char* kShadowVertex = R"(#version 330 core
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

inline const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

// Lines and particles: world positions, a colour as seen on screen, fogged.
inline const char* kSimpleVertex = R"(#version 330 core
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

inline const char* kSimpleFragment = R"(#version 330 core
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
