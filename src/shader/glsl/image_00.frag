#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 0: YUV to RGB. transform x (texel + offset) with the texel's fourth
// component taken as 1, so the picture comes out opaque. Used for YC48 images (Y, Cb, Cr
// through a 16-bit signed normalised texture).
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform Constant {
    layout(row_major) mat4 transform; // rows applied as dot products
    vec4 offset;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec4 texel = loadTexel(texture0, pixelPosition());
    target = transform * (vec4(texel.xyz, 1.0) + offset);
}
