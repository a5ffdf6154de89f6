#version 450
#extension GL_GOOGLE_include_directive : require
// The picture along rays: column j holds the mean of the texels over the distances j ... j + 1
// from the centre (four samples, each at its position truncated toward zero, transparent
// outside), row k the ray at angle k x 2 pi / angles. The mean, rather than one sample,
// puts an edge that crosses the column near its place within it.
#include "fetch.glsl"
#include "radial_rays.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const float angle = floor(gl_FragCoord.y) * (kTurn / float(max(angles, 1)));
    const vec2 direction = vec2(cos(angle), sin(angle));
    const float from = floor(gl_FragCoord.x);
    vec4 sum = vec4(0.0);
    for (int s = 0; s < 4; ++s)
        sum += loadTexel(texture0, ivec2(center + (from + (float(s) + 0.5) * 0.25) * direction));
    target = sum * 0.25;
}
