#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 10: texel at the pixel plus the offset, times alpha. The offset sits at
// byte 4, so its two ints are declared one by one.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float alpha;
    int offsetX;
    int offsetY;
};
layout(location = 0) out vec4 target;

void main()
{
    target = loadTexel(texture0, pixelPosition() + ivec2(offsetX, offsetY)) * alpha;
}
