#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 13: premultiplied to straight alpha; a transparent texel stays 0.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 t = loadTexel(texture0, pixelPosition());
    target = t.a > 0.0 ? vec4(t.rgb / t.a, t.a) : vec4(0.0);
}
