// Both grow-mode box passes of the blur along one axis (AXIS 0 across, 1 down), radii range
// and range2, on running sums in one walk of each line: the first pass's sum is kept twice,
// at the pixel and 2 x range2 behind it, and the second pass's sum adds the one and drops
// the other. Four loads (two up to range2 4, below) and one store a pixel at any radius, and
// no picture in between.
// The target is 2 x (range + range2) longer than the input along the axis, and divide is
// 1 / ((2 range + 1)(2 range2 + 1)). Either side may be transposed (line_walk.glsl).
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

// Pixel k of the line; outside the picture: transparent black.
vec4 texelAt(int line, int k, int length)
{
    const vec4 texel = texelFetch(texture0, inputAt(line, clamp(k, 0, length - 1)), 0);
    return k >= 0 && k < length ? texel : vec4(0.0);
}

// The sum 2 x range2 behind is the first pass's sum as it was that many pixels before, the
// same operations on the same texels. For short distances the walk keeps those sums in a
// ring of variables instead of summing them again: two loads a pixel in place of four, and
// the same results. The loop steps the ring's length at a time so every place in the ring
// is a variable of its own (RING_STEP(j) handles pixel x + j, ringj holding the sum at
// x + j - length).
#define RING_STEP(j)                                                \
    if (x + j >= count)                                             \
        break;                                                      \
    first += texelAt(line, x + j, length);                          \
    second += first;                                                \
    imageStore(dst, targetAt(line, x + j), second * divide);        \
    second -= ring##j;                                              \
    ring##j = first;                                                \
    first -= texelAt(line, x + j - a, length);
#define RING_STEPS_2 RING_STEP(0) RING_STEP(1)
#define RING_STEPS_4 RING_STEPS_2 RING_STEP(2) RING_STEP(3)
#define RING_STEPS_6 RING_STEPS_4 RING_STEP(4) RING_STEP(5)
#define RING_STEPS_8 RING_STEPS_6 RING_STEP(6) RING_STEP(7)
// The whole walk for a ring of n places, when the distance back is n.
#define RING_WALK(n)                                                \
    if (b == n) {                                                   \
        for (int x = 0; x < count; x += n) {                        \
            RING_STEPS_##n                                          \
        }                                                           \
        return;                                                     \
    }

void main()
{
    int line, count, length;
    if (!lineOfThread(line, count, length))
        return;
    const int a = 2 * clamp(range, 0, 16384), b = 2 * clamp(range2, 0, 16384);
    // first: the first pass's sum at x; second: the second pass's.
    vec4 first = vec4(0.0), second = vec4(0.0);
    // Before the line both sums are zero.
    vec4 ring0 = vec4(0.0), ring1 = vec4(0.0), ring2 = vec4(0.0), ring3 = vec4(0.0);
    vec4 ring4 = vec4(0.0), ring5 = vec4(0.0), ring6 = vec4(0.0), ring7 = vec4(0.0);
    RING_WALK(2)
    RING_WALK(4)
    RING_WALK(6)
    RING_WALK(8)
    // behind: the first pass's sum at x - b, summed again.
    vec4 behind = vec4(0.0);
    for (int x = 0; x < count; ++x) {
        first += texelAt(line, x, length);
        second += first;
        imageStore(dst, targetAt(line, x), second * divide);
        behind += texelAt(line, x - b, length);
        second -= behind;
        first -= texelAt(line, x - a, length);
        behind -= texelAt(line, x - b - a, length);
    }
}
