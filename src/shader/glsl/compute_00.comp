#version 450
#extension GL_GOOGLE_include_directive : require
// Compute shader 0: writes one pixel of dst with a colour by blend number. A position
// outside the image writes nothing.
#include "pixel_compose.glsl"

layout(local_size_x = 1, local_size_y = 1, local_size_z = 1) in;
layout(binding = 48, rgba16f) uniform image2D dst;
layout(std140, binding = 32) uniform constant0 {
    vec4 color;
    ivec2 pos;
    int blend;
};

void main()
{
    if (!insideImage(pos, imageSize(dst)))
        return;
    const vec4 d = imageLoad(dst, pos);
    imageStore(dst, pos, blend < 0 ? color : composePixel(blend, color, d));
}
