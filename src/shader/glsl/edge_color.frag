#version 450
#extension GL_GOOGLE_include_directive : require
// Colour edges: the gradients of Y, U and V of the premultiplied colour, their lengths added.
#include "fetch.glsl"
#include "yuv.glsl"

vec3 quantity(vec4 t) { return toYUV(t.rgb); }

#include "edge.glsl"

void main()
{
    vec3 gx, gy;
    float a;
    gradients(gx, gy, a);
    writeEdge(length(vec2(gx.x, gy.x)) + length(vec2(gx.y, gy.y)) + length(vec2(gx.z, gy.z)), a);
}
