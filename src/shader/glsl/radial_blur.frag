#version 450
#extension GL_GOOGLE_include_directive : require
// Radial blur, sample by sample. p is the pixel centre plus offset, in input pixels.
#include "fetch.glsl"
#include "radial_samples.glsl"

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
    target = radialSamples(texture0, gl_FragCoord.xy + offset, center, sampleNum, sampleStep);
}
