#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// One thread per ray: target column j gets the mean of the ray over the distances
// (j + 0.5) x lowEnd ... (j + 0.5) x highEnd, the ray read as one constant value per column
// (zero past its end). Both ends only move outward, so one running sum of the columns
// between them serves the whole row, the partial columns at either end added by fraction.
#include "radial_rays.glsl"

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
// The target's format left to the image (the working one): its texel type then differs from
// the texture's, which a software device may so read as a storage image.
layout(binding = 48) uniform writeonly image2D dst;

// Past the ray's end the picture is transparent. Read without a branch: every lane of the
// software device then keeps to one path.
vec4 column(int row, int x, int length)
{
    const vec4 texel = texelFetch(texture0, ivec2(min(x, length - 1), row), 0);
    return x < length ? texel : vec4(0.0);
}

void main()
{
    const int row = spreadLine();
    if (row >= min(angles, 16384))
        return;
    const int length = textureSize(texture0, 0).x;
    // Only the columns a target pixel reads are stored: from where the pixels stop being
    // summed sample by sample to where this ray leaves the target grown by reachMargin (a
    // pixel lies that near to the two rays it reads between).
    const float angle = float(row) * (kTurn / float(max(angles, 1)));
    const vec2 direction = vec2(cos(angle), sin(angle));
    const vec2 along = mix(direction, vec2(1.0e-6), lessThan(abs(direction), vec2(1.0e-6)));
    const vec2 a = (offset - reachMargin - center) / along;
    const vec2 b = (offset + targetSize + reachMargin - center) / along;
    const float leave = min(max(a.x, b.x), max(a.y, b.y));
    const int count = min(min(imageSize(dst).x, 16384), int(clamp(ceil(leave), 0.0, 16384.0)) + 3);
    const int first = firstStored();
    // The columns wholly inside the stretch: low ... high - 1, their sum in window. The walk
    // starts at the first column stored, where the stretch of the column before it stood.
    const float before = float(first) - 0.5;
    int low = first > 0 ? int(floor(before * lowEnd)) : 0;
    int high = first > 0 ? int(floor(before * highEnd)) : 0;
    vec4 window = vec4(0.0);
    for (int k = low; k < high; ++k)
        window += column(row, k, length);
    vec4 lowValue = column(row, low, length), highValue = column(row, high, length);
    for (int j = first; j < count; ++j) {
        const float distance = float(j) + 0.5;
        const float from = distance * lowEnd, to = distance * highEnd;
        // The stretch grows by highEnd (a little over one column) and its start by lowEnd
        // (under one) a step: its end passes at most two column borders, its start one.
        for (int k = 0; k < 2; ++k)
            if (float(high + 1) <= to) {
                window += highValue;
                highValue = column(row, ++high, length);
            }
        if (float(low + 1) <= from) {
            window -= lowValue;
            lowValue = column(row, ++low, length);
        }
        const vec4 sum = window + (to - float(high)) * highValue - (from - float(low)) * lowValue;
        imageStore(dst, ivec2(j, row), sum / (to - from));
    }
}
