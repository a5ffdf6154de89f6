#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 0 for YUY2 images, which arrive as 8-bit RGBA texels at half width, each
// holding a pair of pixels (Y0, U, Y1, V). The pixel's (Cb, Y, Cr) is decoded and
// converted as in image shader 0; the YUY2 blocks expect that order.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform Constant {
    layout(row_major) mat4 transform;
    vec4 offset;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const vec4 pair = loadTexel(texture0, ivec2(position.x >> 1, position.y));
    const vec3 yuv = vec3(pair.g, (position.x & 1) != 0 ? pair.b : pair.r, pair.a);
    target = transform * (vec4(yuv, 1.0) + offset);
}
