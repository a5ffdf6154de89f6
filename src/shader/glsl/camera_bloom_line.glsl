// One blur pass of the light bloom along AXIS (0 across, 1 down) as a running sum, one thread
// per line, so the cost per pixel does not depend on the radius. Only the lines through the
// area holding anything are walked, each from where the window first reaches the area to
// where it last does: the rest of the picture blurs to zeros, which the later passes never
// read. Invocation n of group g takes line g x 64 + n of the area.
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rgba16f) uniform writeonly image2D dst;
layout(std140, binding = 32) uniform constant0 {
    int width;
    int height;
    int range;
    float divide;
    ivec4 area; // left, top, right, bottom: the input is 0 outside
};

#if AXIS == 0
const ivec2 kStep = ivec2(1, 0);
#else
const ivec2 kStep = ivec2(0, 1);
#endif

// The input at position k of the line: 0 outside [from, to).
vec4 inputAt(ivec2 start, int k, int from, int to)
{
    const vec4 texel = texelFetch(texture0, start + kStep * clamp(k, from, to - 1), 0);
    return k >= from && k < to ? texel : vec4(0.0);
}

void main()
{
#if AXIS == 0
    const int line = area.y + spreadLine(), lastLine = area.w;
    const int from = area.x, to = area.z, length = min(width, 16384);
    const ivec2 start = ivec2(0, line);
#else
    const int line = area.x + spreadLine(), lastLine = area.z;
    const int from = area.y, to = area.w, length = min(height, 16384);
    const ivec2 start = ivec2(line, 0);
#endif
    if (line >= lastLine || from >= to)
        return;
    const int r = clamp(range, 0, 16384);
    // Before first the window holds zeros only: the sum starts at 0 there, as a walk from the
    // line's start would have it.
    const int first = max(from - r, 0), last = min(to + r, length);
    vec4 sum = vec4(0.0);
    for (int k = max(first - r, from); k < min(first + r, to); ++k)
        sum += texelFetch(texture0, start + kStep * k, 0);
    for (int x = first; x < last; ++x) {
        sum += inputAt(start, x + r, from, to);
        imageStore(dst, start + kStep * x, sum * divide);
        sum -= inputAt(start, x - r, from, to);
    }
}
