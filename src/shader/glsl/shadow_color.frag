#version 450
#extension GL_GOOGLE_include_directive : require
// Shadow colour: the input's alpha times the colour (all four components).
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec4 color;
};
layout(location = 0) out vec4 target;

void main()
{
    target = loadTexel(texture0, pixelPosition()).a * color;
}
