#version 450
#extension GL_GOOGLE_include_directive : require
// Each target pixel from the ray means (texture0): bilinear between the two nearest rays and
// distances; near the centre, sample by sample from the input (texture1).
#include "fetch.glsl"
#include "radial_rays.glsl"
#include "radial_samples.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    const vec2 d = p - center;
    const float distance = length(d);
    if (distance < exactRadius) {
        target = radialSamples(texture1, p, center, sampleNum, sampleStep);
        return;
    }
    const int rows = max(angles, 1);
    float angle = atan(d.y, d.x);
    if (angle < 0.0)
        angle += kTurn;
    const float row = angle * (float(rows) / kTurn), column = max(distance - 0.5, 0.0);
    const float r0 = floor(row), c0 = floor(column);
    const float fr = row - r0, fc = column - c0;
    const int top = int(r0) % rows, bottom = (int(r0) + 1) % rows, left = int(c0);
    const vec4 upper = mix(loadTexel(texture0, ivec2(left, top)), loadTexel(texture0, ivec2(left + 1, top)), fc);
    const vec4 lower = mix(loadTexel(texture0, ivec2(left, bottom)), loadTexel(texture0, ivec2(left + 1, bottom)), fc);
    target = mix(upper, lower, fr);
}
