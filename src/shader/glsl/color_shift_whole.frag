#version 450
#extension GL_GOOGLE_include_directive : require
// Colour shift by whole pixels: each channel is the texel its shift lands on exactly, so
// it is loaded, not filtered (the same value at a fraction of a filtered read's cost).
// The unshifted texel is read at the position truncated, as in the filtered pass.
#include "fetch.glsl"
#include "color_shift.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    ivec2 shiftR;
    ivec2 shiftG;
    ivec2 shiftB;
    float alpha;
    int mode;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    const ivec2 at = ivec2(floor(p));
    target = shiftedMix(loadTexel(texture0, at + shiftR).ra, loadTexel(texture0, at + shiftG).ga,
        loadTexel(texture0, at + shiftB).ba, loadTexel(texture0, ivec2(p)), alpha, mode);
}
