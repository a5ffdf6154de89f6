#version 450
#extension GL_GOOGLE_include_directive : require
// Radial blur: N samples spaced evenly from the pixel towards the centre, the last one
// (N - 1) x sampleStep of the way; a plain average. p is the pixel centre plus offset, in
// input pixels; reads truncate toward zero and are transparent outside.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int sampleNum;
    float sampleStep;
    vec2 center;
    vec2 offset;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    const vec2 d = center - p;
    const int n = clamp(sampleNum, 1, 32768);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i)
        sum += loadTexel(texture0, ivec2(p + float(i) * sampleStep * d));
    target = sum / float(n);
}
