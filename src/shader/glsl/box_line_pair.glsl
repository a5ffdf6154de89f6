// Both grow-mode box passes of the blur along one axis (AXIS 0 across, 1 down), radii range
// and range2, on running sums in one walk of each line: the first pass's sum is kept twice,
// at the pixel and 2 x range2 behind it, and the second pass's sum adds the one and drops
// the other. Four loads and one store a pixel at any radius, and no picture in between.
// The target is 2 x (range + range2) longer than the input along the axis, and divide is
// 1 / ((2 range + 1)(2 range2 + 1)).
#extension GL_EXT_samplerless_texture_functions : require

layout(std140, binding = 32) uniform constant0 {
    int width;
    int height;
    int range;
    float divide;
    int range2;
};

// Few lines to a group spread a picture's rows over many groups, so every thread of a
// software device has a share of them.
#define LINES 16
#include "line_walk.glsl"

// Outside the picture: transparent black.
vec4 inputAt(ivec2 start, int k, int length)
{
    const vec4 texel = texelFetch(texture0, start + kStep * clamp(k, 0, length - 1), 0);
    return k >= 0 && k < length ? texel : vec4(0.0);
}

void main()
{
    ivec2 start;
    int count, length;
    if (!lineOfThread(start, count, length))
        return;
    const int a = 2 * clamp(range, 0, 16384), b = 2 * clamp(range2, 0, 16384);
    // first: the first pass's sum at x; behind: the same at x - b; second: the second pass's.
    vec4 first = vec4(0.0), behind = vec4(0.0), second = vec4(0.0);
    for (int x = 0; x < count; ++x) {
        first += inputAt(start, x, length);
        second += first;
        imageStore(dst, start + kStep * x, second * divide);
        behind += inputAt(start, x - b, length);
        second -= behind;
        first -= inputAt(start, x - a, length);
        behind -= inputAt(start, x - b - a, length);
    }
}
