#version 450
#extension GL_GOOGLE_include_directive : require
// 3D pixel shader 3 (lighting pass): lights the surfaces kept in the normal and depth
// buffers. Each directional light adds a microfacet specular term (GGX distribution,
// Smith visibility, Schlick Fresnel) over a diffuse term; lights of type 2 are dimmed by
// their variance shadow map, which comes here already softened by a 5 x 5 binomial filter
// (shadow_filter.glsl): one bilinear sample of it per pixel and light.
//
// The pass's lights arrive twice: as records in the constants and, their kinds only, in
// the pixel constant (two bits per light: 1 directional, 2 shadowing, 0 none). The pixel
// constant fixes which lights are drawn and which map each reads when the pipeline is made,
// so the code for absent lights and the choice among the eight maps compile away; a
// software rasteriser would otherwise run every branch for every pixel.
#include "fetch.glsl"

layout(binding = 16) uniform sampler sampler0;
layout(binding = 0) uniform texture2D normalBuffer;
layout(binding = 1) uniform texture2D depthBuffer;
layout(binding = 2) uniform texture2D shadow0;
layout(binding = 3) uniform texture2D shadow1;
layout(binding = 4) uniform texture2D shadow2;
layout(binding = 5) uniform texture2D shadow3;
layout(binding = 6) uniform texture2D shadow4;
layout(binding = 7) uniform texture2D shadow5;
layout(binding = 8) uniform texture2D shadow6;
layout(binding = 9) uniform texture2D shadow7;

// One 48-byte light record. pos (float3 at byte 4) and ambient (float3 at byte 900) are
// declared by component to keep those offsets.
struct LightSource {
    int type;
    float posX;
    float posY;
    float posZ;
    vec4 col;
    float range;
    float depth;
    vec2 dummy;
};
layout(std140, binding = 32) uniform LightingConstant {
    layout(row_major) mat4 projection[8];
    LightSource source[8];
    int lightNum;
    float ambientR;
    float ambientG;
    float ambientB;
};
layout(constant_id = 0) const uint kLightKinds = 0u;
layout(location = 2) in vec3 NORMAL;
layout(location = 0) out vec4 target;

uint lightKind(int light)
{
    return (kLightKinds >> uint(2 * light)) & 3u;
}

float shadowFactor(texture2D map, int light, float depth)
{
    vec4 p = projection[light] * vec4(gl_FragCoord.xy, depth, 1.0);
    p /= p.w;
    const vec2 moments = textureLod(sampler2D(map, sampler0), p.xy * 0.5 + 0.5, 0.0).rg;
    if (p.z < moments.x)
        return 1.0;
    const float variance = clamp(moments.y - moments.x * moments.x + 0.0001, 0.0, 1.0);
    const float distance = p.z - moments.x;
    return variance / (variance + distance * distance);
}

// One directional light's diffuse and specular terms at the surface (n, a2) seen along v.
vec4 lightTerm(int i, vec3 n, vec3 v, float a2)
{
    const vec3 L = vec3(source[i].posX, source[i].posY, source[i].posZ);
    const vec3 h = normalize(v + L);
    // The fifth power by products: pow costs a logarithm and an exponential per pixel on a
    // software rasteriser, and is no closer.
    const float m = 1.0 - clamp(dot(h, L), 0.0, 1.0);
    const float m2 = m * m;
    const float F = 0.04 + 0.96 * (m2 * m2 * m);
    const float nl = clamp(dot(n, L), 0.0, 1.0);
    const float nh = clamp(dot(n, h), 0.0, 1.0);
    const float nv = clamp(dot(n, v), 0.0, 1.0);
    const float q = nh * nh * (a2 - 1.0) + 1.0;
    const float D = a2 / (q * q);
    const float V = 0.5 / (nl * sqrt(nv * nv * (1.0 - a2) + a2) + nv * sqrt(nl * nl * (1.0 - a2) + a2) + 0.00001);
    return (D * V * F + 1.0 - F) * source[i].col * nl;
}

#define ADD_LIGHT(I, MAP)                                                  \
    if (lightKind(I) == 1u)                                                \
        colour += lightTerm(I, n, v, a2);                                  \
    else if (lightKind(I) == 2u)                                           \
        colour += lightTerm(I, n, v, a2) * shadowFactor(MAP, I, depth);

void main()
{
    const ivec2 position = pixelPosition();
    const vec4 b = loadTexel(normalBuffer, position);
    if (b.w < 0.0)
        discard;
    const float depth = loadTexel(depthBuffer, position).r;
    const vec3 n = normalize(b.xyz);
    const float r = (1.0 - b.w) * (1.0 - b.w);
    const float a2 = r * r;
    const vec3 v = normalize(NORMAL);

    vec4 colour = vec4(ambientR, ambientG, ambientB, 0.0);
    ADD_LIGHT(0, shadow0)
    ADD_LIGHT(1, shadow1)
    ADD_LIGHT(2, shadow2)
    ADD_LIGHT(3, shadow3)
    ADD_LIGHT(4, shadow4)
    ADD_LIGHT(5, shadow5)
    ADD_LIGHT(6, shadow6)
    ADD_LIGHT(7, shadow7)
    target = colour;
}
