#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 9: texel times alpha.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float alpha;
};
layout(location = 0) out vec4 target;

void main()
{
    target = loadTexel(texture0, pixelPosition()) * alpha;
}
