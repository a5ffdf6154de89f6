// One box pass of the blur along one axis (AXIS 0 across, 1 down) in one edge mode (MODE as
// in box_pass.glsl), one thread per line: a running sum walks the line once, so the cost
// per pixel does not depend on the radius. Each line keeps its own sum, so the lines of a
// work group run side by side (invocation n of group g takes line g x 16 + n). Groups of
// few lines spread a picture's rows over many groups, so every thread of a software
// device has a share of them.
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rgba16f) uniform writeonly image2D dst;
layout(std140, binding = 32) uniform constant0 {
    int width;
    int height;
    int range;
    float divide;
};

#if AXIS == 0
const ivec2 kStep = ivec2(1, 0);
#else
const ivec2 kStep = ivec2(0, 1);
#endif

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
    const ivec2 size = textureSize(texture0, 0);
    const int line = int(gl_GlobalInvocationID.x);
#if AXIS == 0
    if (line >= min(height, 16384))
        return;
    const ivec2 start = ivec2(0, line);
    const int count = min(width, 16384);
    const int length = size.x;
#else
    if (line >= min(width, 16384))
        return;
    const ivec2 start = ivec2(line, 0);
    const int count = min(height, 16384);
    const int length = size.y;
#endif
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
