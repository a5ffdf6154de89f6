#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 6: as shader 5, the read position kept inside the texture.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    ivec2 offset;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 last = textureSize(texture0, 0) - 1;
    target = loadTexel(texture0, clamp(pixelPosition() + offset, ivec2(0), last));
}
