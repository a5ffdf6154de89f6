#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 5: copy of the texel at the pixel plus the offset.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    ivec2 offset;
};
layout(location = 0) out vec4 target;

void main()
{
    target = loadTexel(texture0, pixelPosition() + offset);
}
