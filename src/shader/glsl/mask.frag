#version 450
#extension GL_GOOGLE_include_directive : require
// Mask filter: the coverage as alpha, for the mask blends (the picture times it, or times
// one minus it).
#include "mask_coverage.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 inverseMaskSize;
    float angleS;
    float angleC;
};
layout(location = 0) out vec4 target;

void main()
{
    target = vec4(0.0, 0.0, 0.0, maskCoverage(texture0, sampler0, offset, inverseMaskSize, angleS, angleC));
}
