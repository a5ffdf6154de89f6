#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// One thread per ray from the centre: texel j of row k holds the sum of the picture along the
// ray at angle k x 2 pi / angles from distance j outward, each pixel of distance taken as
// the mean of four samples (each at its position truncated toward zero, transparent
// outside). The mean of any stretch of the ray is then the difference of two sums over its
// length, whatever its length, and of one where nothing lies past the stretch. Row `angles`
// repeats row 0, so that reading between two rays wraps around the circle without a branch.
layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(std140, binding = 32) uniform constant0 {
    vec2 center; // in input pixels
    int angles;
};
layout(binding = 0) uniform texture2D texture0;
#include "texel.glsl"
layout(binding = 48, rgba32f) uniform writeonly image2D dst;

const float kTurn = 6.28318530718;

void store(int j, int row, vec4 sum)
{
    imageStore(dst, ivec2(j, row), sum);
}

void main()
{
    const int row = spreadLine();
    const ivec2 size = imageSize(dst);
    if (row >= size.y)
        return;
    const int rays = max(angles, 1);
    const float angle = float(row % rays) * (kTurn / float(rays));
    const vec2 direction = vec2(cos(angle), sin(angle));
    // Only the stretch of the ray that crosses the picture (with a pixel's margin for the
    // truncation of the samples) is read; past it the sum is 0, before it the sum stays.
    const vec2 extent = vec2(textureSize(texture0, 0));
    float enter = 0.0, leave = float(size.x);
    for (int a = 0; a < 2; ++a) {
        if (abs(direction[a]) < 1.0e-6) {
            if (center[a] < -1.0 || center[a] > extent[a] + 1.0)
                leave = -1.0;
        } else {
            const float t1 = (-1.0 - center[a]) / direction[a], t2 = (extent[a] + 1.0 - center[a]) / direction[a];
            enter = max(enter, min(t1, t2));
            leave = min(leave, max(t1, t2));
        }
    }
    const int count = size.x - 1;
    int low = count, high = count - 1;
    if (enter <= leave) {
        low = clamp(int(floor(enter)) - 1, 0, count);
        high = clamp(int(ceil(leave)) + 1, -1, count - 1);
    }
    // Walked from the far end inward: 0 past the stretch, then growing.
    vec4 sum = vec4(0.0);
    int j = count;
    store(j, row, sum);
    for (; j > high + 1; --j)
        store(j - 1, row, sum);
    for (; j > low; --j) {
        const float from = float(j - 1);
        vec4 column = vec4(0.0);
        for (int s = 0; s < 4; ++s)
            column += loadTexel(texture0, ivec2(center + (from + (float(s) + 0.5) * 0.25) * direction));
        sum += column * 0.25;
        store(j - 1, row, sum);
    }
    for (; j > 0; --j)
        store(j - 1, row, sum);
}
