#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The flash's rays far from the centre, tinted and scaled: a pixel's samples cover a long
// stretch of the ray through it, so their mean is the difference of the ray's running sums
// (texture0, between the two nearest rays) at the stretch's two ends, over its length. The
// pixels near the centre and the object are finished afterwards (flash_finish.comp), over
// their rectangle only.
#include "flash.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

// The running sum of ray row at distance x: texel j holds the sum up to distance j, and the
// sum grows linearly within a pixel of distance; past the ray's end it stays.
vec4 sumAt(int row, float x, int last)
{
    const float c = min(x, float(last));
    const int j = min(int(c), last - 1);
    return mix(texelFetch(texture0, ivec2(j, row), 0), texelFetch(texture0, ivec2(j + 1, row), 0), c - float(j));
}

void main()
{
    const vec2 d = gl_FragCoord.xy + offset - center;
    const float distance = length(d);
    const ivec2 size = textureSize(texture0, 0);
    float angle = atan(d.y, d.x);
    if (angle < 0.0)
        angle += kTurn;
    // The last row repeats the first, so the ray after the last is read without a wrap.
    const float row = angle * (float(size.y - 1) / kTurn);
    const int r = min(int(row), size.y - 2);
    const float from = distance * lowEnd, to = distance * highEnd;
    const vec4 upper = sumAt(r, to, size.x - 1) - sumAt(r, from, size.x - 1);
    const vec4 lower = sumAt(r + 1, to, size.x - 1) - sumAt(r + 1, from, size.x - 1);
    target = tinted(mix(upper, lower, row - float(r)) / (to - from));
}
