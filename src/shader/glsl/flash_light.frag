#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The flash's rays away from the object, tinted and scaled: a pixel's samples cover a long
// stretch of the ray through it, so their mean is the ray's sum from the stretch's near end
// outward (between the two nearest rays) over its length, as long as the ray holds nothing
// past the stretch's far end, which is so outside the object's rectangle and the centre's
// (and a few pixels' margin). There, and for the object, the pass that finishes that
// rectangle (flash_near.frag) draws again. The sums are read as a storage image, which a
// software device reads without a texture load's level arithmetic or a format conversion.
#include "flash.glsl"

layout(binding = 49, rgba32f) uniform readonly image2D sums;
layout(location = 0) out vec4 target;

vec4 nearSum(int row, float x, int last)
{
    const float c = min(x, float(last));
    const int j = int(c);
    return mix(imageLoad(sums, ivec2(j, row)), imageLoad(sums, ivec2(min(j + 1, last), row)), c - float(j));
}

void main()
{
    const vec2 d = gl_FragCoord.xy + offset - center;
    const ivec2 size = imageSize(sums);
    float angle = atan(d.y, d.x);
    if (angle < 0.0)
        angle += kTurn;
    const float between = angle * (float(size.y - 1) / kTurn);
    const int row = clamp(int(between), 0, max(size.y - 2, 0));
    const float distance = length(d);
    const float from = distance * lowEnd, to = distance * highEnd;
    const int last = size.x - 1;
    const vec4 upper = nearSum(row, from, last), lower = nearSum(row + 1, from, last);
    target = tinted(mix(upper, lower, clamp(between - float(row), 0.0, 1.0)) / (to - from));
}
