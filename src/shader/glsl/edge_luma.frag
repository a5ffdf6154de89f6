#version 450
#extension GL_GOOGLE_include_directive : require
// Luminance edges: the gradient length of Y of the premultiplied colour.
#include "fetch.glsl"
vec3 quantity(vec4 t) { return vec3(dot(t.rgb, vec3(0.299, 0.587, 0.114))); }

#include "edge.glsl"

void main()
{
    vec3 gx, gy;
    float a;
    gradients(gx, gy, a);
    writeEdge(length(vec2(gx.x, gy.x)), a);
}
