// One box pass of the blur along one axis (AXIS 0 across, 1 down) in one edge mode (MODE as
// in box_pass.glsl), one thread per line: a running sum walks the line once, so the cost
// per pixel does not depend on the radius. Each line keeps its own sum, so the lines of a
// work group run side by side (invocation n of group g takes line g x 64 + n). Either side
// may be transposed (line_walk.glsl).
#extension GL_EXT_samplerless_texture_functions : require

layout(std140, binding = 32) uniform constant0 {
    int width;
    int height;
    int range;
    float divide;
};

#define LINES 64
#include "line_walk.glsl"

// Pixel k of the line, by the edge mode.
vec4 texelAt(int line, int k, int length)
{
#if MODE == 2
    k = clamp(k, 0, length - 1);
#endif
    // Outside the picture: transparent black.
    if (k < 0 || k >= length)
        return vec4(0.0);
    return texelFetch(texture0, inputAt(line, k), 0);
}

void main()
{
    int line, count, length;
    if (!lineOfThread(line, count, length))
        return;
    const int r = clamp(range, 0, 16384);
    vec4 sum = vec4(0.0);
#if MODE == 0
    for (int x = 0; x < count; ++x) {
        sum += texelAt(line, x, length);
        imageStore(dst, targetAt(line, x), sum * divide);
        sum -= texelAt(line, x - 2 * r, length);
    }
#else
    for (int k = -r; k < r; ++k)
        sum += texelAt(line, k, length);
    for (int x = 0; x < count; ++x) {
        sum += texelAt(line, x + r, length);
        imageStore(dst, targetAt(line, x), sum * divide);
        sum -= texelAt(line, x - r, length);
    }
#endif
}
