#version 450
#extension GL_GOOGLE_include_directive : require
// Colour shift by whole pixels: each channel is the texel its shift lands on exactly, so
// it is loaded, not filtered (the same value at a fraction of a filtered read's cost).
// The unshifted texel is read at the position truncated, as in the filtered pass. The
// channel that does not move (the draw's pixel constant: 0 red, 1 green, 2 blue) is the
// texel at the position's floor, which is that same texel but where the position lies
// between -1 and 0 (outside): one load fewer.
#include "fetch.glsl"
#include "color_shift.glsl"

layout(constant_id = 0) const int kStill = 2;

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
    const vec4 o = loadTexel(texture0, ivec2(p));
    const vec4 still = at == ivec2(p) ? o : vec4(0.0);
    const vec4 r = kStill == 0 ? still : loadTexel(texture0, at + shiftR);
    const vec4 g = kStill == 1 ? still : loadTexel(texture0, at + shiftG);
    const vec4 b = kStill == 2 ? still : loadTexel(texture0, at + shiftB);
    target = shiftedMix(r.ra, g.ga, b.ba, o, alpha, mode);
}
