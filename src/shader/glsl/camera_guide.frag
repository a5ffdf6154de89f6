#version 450
#extension GL_GOOGLE_include_directive : require
// The camera's guide lines: a band whose sides and ends fade over about one pixel, dimmed
// with distance, hidden behind the scope's opaque surfaces and gathered with its
// translucent ones like any other surface of the scope.
#define LAYER_OWN_CONSTANTS
layout(std140, binding = 32) uniform Constant {
    vec4 color;
};
const int blend = 0;
#include "draw3d_layer.glsl"

layout(location = 0) in vec2 band;

float outside(float t)
{
    return max(t - 1.0, 0.0) + max(-t, 0.0);
}

void main()
{
    const vec2 dx = dFdxCoarse(band);
    const vec2 dy = dFdyCoarse(band);
    const vec2 points[4] = vec2[4](band + dx, band - dx, band + dy, band - dy);
    float su = 0.0, sv = 0.0;
    for (int i = 0; i < 4; ++i) {
        su += outside(points[i].x);
        sv += outside(points[i].y);
    }
    const float c = max(1.0 - abs(sv - su), 0.0);
    const vec4 S = color * c * (1.0 - clamp(gl_FragCoord.z * 0.000001, 0.0, 1.0));
    drawLayered(S, 1.0, vec4(0.0));
}
