#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 1: RGB to YUV. transform x clamp(texel, 0, 1) + offset.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform Constant {
    layout(row_major) mat4 transform;
    vec4 offset;
};
layout(location = 0) out vec4 target;

void main()
{
    target = transform * clamp(loadTexel(texture0, pixelPosition()), 0.0, 1.0) + offset;
}
