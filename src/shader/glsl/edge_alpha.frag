#version 450
#extension GL_GOOGLE_include_directive : require
// Alpha edges: the gradient length of alpha.
#include "fetch.glsl"
vec3 quantity(vec4 t) { return vec3(t.a); }

#include "edge.glsl"

void main()
{
    vec3 gx, gy;
    float a;
    gradients(gx, gy, a);
    writeEdge(length(vec2(gx.x, gy.x)), a);
}
