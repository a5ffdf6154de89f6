// One box pass of the blur along one axis (AXIS 0 across, 1 down) in one edge mode (MODE as
// in box_pass.glsl), one thread per line: a running sum walks the line once, so the cost
// per pixel does not depend on the radius. Each line keeps its own sum, so the lines of a
// work group run side by side (invocation n of group g takes line g x 64 + n).
#extension GL_EXT_samplerless_texture_functions : require

layout(std140, binding = 32) uniform constant0 {
    int width;
    int height;
    int range;
    float divide;
};

#define LINES 64
#include "line_walk.glsl"

vec4 inputAt(ivec2 start, int k, int length)
{
#if MODE == 2
    k = clamp(k, 0, length - 1);
#endif
    const ivec2 at = start + kStep * k;
    // Outside the picture: transparent black.
    if (k < 0 || k >= length)
        return vec4(0.0);
    return texelFetch(texture0, at, 0);
}

void main()
{
    ivec2 start;
    int count, length;
    if (!lineOfThread(start, count, length))
        return;
    const int r = clamp(range, 0, 16384);
    vec4 sum = vec4(0.0);
#if MODE == 0
    for (int x = 0; x < count; ++x) {
        sum += inputAt(start, x, length);
        imageStore(dst, start + kStep * x, sum * divide);
        sum -= inputAt(start, x - 2 * r, length);
    }
#else
    for (int k = -r; k < r; ++k)
        sum += inputAt(start, k, length);
    for (int x = 0; x < count; ++x) {
        sum += inputAt(start, x + r, length);
        imageStore(dst, start + kStep * x, sum * divide);
        sum -= inputAt(start, x - r, length);
    }
#endif
}
