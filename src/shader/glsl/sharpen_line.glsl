// The blur of the unsharp mask along one axis (AXIS 0 across, 1 down): the blur's two box
// passes of radii range and range2 with the edge pixel repeated, in one walk of each line
// (line_walk.glsl). The first pass's sum S1 (each read clamped into
// the line) is kept at the two ends of the second pass's window, each end repeating S1 of
// the edge pixel beyond the line, as the second pass reads the first's result clamped;
// the second pass's sum adds the one and drops the other. Four loads and one store a
// pixel at any radius, and no picture in between. divide is 1 / ((2 range + 1)(2 range2 + 1)).
// Across (AXIS 0) the walk also finishes the mask with texture1, the picture itself:
// colour c + (c - blurred) x level, kept between 0 and the pixel's alpha; alpha kept.
#extension GL_EXT_samplerless_texture_functions : require

layout(std140, binding = 32) uniform constant0 {
    int width;
    int height;
    int range;
    float divide;
    int range2;
    float level;
};

#define LINES 16
#include "line_walk.glsl"

#if AXIS == 0
layout(binding = 1) uniform texture2D texture1;
#endif

vec4 clampedAt(ivec2 start, int k, int length)
{
    return texelFetch(texture0, start + kStep * clamp(k, 0, length - 1), 0);
}

// What S1 gains from n to n + 1: nothing where both lie at the same edge pixel.
vec4 firstStep(ivec2 start, int n, int r1, int length)
{
    const vec4 change = clampedAt(start, n + 1 + r1, length) - clampedAt(start, n - r1, length);
    return n >= 0 && n + 1 < length ? change : vec4(0.0);
}

void main()
{
    ivec2 start;
    int count, length;
    if (!lineOfThread(start, count, length))
        return;
    // The whole line (the sums below would start a walk at any pixel of it).
    const int from = 0, to = count;
    const int r1 = clamp(range, 0, 16384), r2 = clamp(range2, 0, 16384);
    // S1 at the window's trailing end, pixel from - r2 (clamped), summed whole.
    const int behind = clamp(from - r2, 0, length - 1);
    vec4 trailing = vec4(0.0);
    for (int k = -r1; k <= r1; ++k)
        trailing += clampedAt(start, behind + k, length);
    // The second pass's sum over from - r2 ... from + r2, leading holding S1 at its end.
    vec4 leading = trailing, second = trailing;
    for (int n = from - r2; n < from + r2; ++n) {
        leading += firstStep(start, n, r1, length);
        second += leading;
    }
    for (int x = from; x < to; ++x) {
        const ivec2 at = start + kStep * x;
        const vec4 blurred = second * divide;
#if AXIS == 0
        const vec4 c = texelFetch(texture1, at, 0);
        const float a = max(c.a, 0.0);
        imageStore(dst, at, vec4(clamp(c.rgb + (c.rgb - blurred.rgb) * level, vec3(0.0), vec3(a)), c.a));
#else
        imageStore(dst, at, blurred);
#endif
        leading += firstStep(start, x + r2, r1, length);
        second += leading - trailing;
        trailing += firstStep(start, x - r2, r1, length);
    }
}
