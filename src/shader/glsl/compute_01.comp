#version 450
#extension GL_GOOGLE_include_directive : require
// Compute shader 1: copies one pixel within dst by blend number. Positions outside the
// image read transparent black and write nothing.
#include "pixel_compose.glsl"

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(binding = 48, rgba16f) uniform image2D dst;
layout(std140, binding = 32) uniform constant0 {
    ivec2 dstPos;
    ivec2 srcPos;
    int blend;
};

void main()
{
    const ivec2 size = imageSize(dst);
    if (!insideImage(dstPos, size))
        return;
    const vec4 p = insideImage(srcPos, size) ? imageLoad(dst, srcPos) : vec4(0.0);
    const vec4 d = imageLoad(dst, dstPos);
    imageStore(dst, dstPos, blend < 0 ? p : composePixel(blend, p, d));
}
