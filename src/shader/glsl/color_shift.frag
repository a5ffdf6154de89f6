#version 450
#extension GL_GOOGLE_include_directive : require
// Colour shift: each colour channel and its alpha sampled (linear, transparent outside) at
// its own offset from the pixel; mode 0 multiplies the colours by the mean alpha once more.
// The result is mixed with the unshifted texel (read at the position truncated) by alpha.
#include "fetch.glsl"
#include "color_shift.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    vec2 inverseSize;
    vec2 offset;
    vec2 offsetR;
    vec2 offsetG;
    vec2 offsetB;
    float alpha;
    int mode;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    const vec2 uv = p * inverseSize;
    const vec2 r = textureLod(sampler2D(texture0, sampler0), uv + offsetR, 0.0).ra;
    const vec2 g = textureLod(sampler2D(texture0, sampler0), uv + offsetG, 0.0).ga;
    const vec2 b = textureLod(sampler2D(texture0, sampler0), uv + offsetB, 0.0).ba;
    target = shiftedMix(r, g, b, loadTexel(texture0, ivec2(p)), alpha, mode);
}
