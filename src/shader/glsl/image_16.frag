#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 16: copy saturated to 0..1.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 t = loadTexel(texture0, pixelPosition());
    target = clamp(t, 0.0, 1.0);
}
