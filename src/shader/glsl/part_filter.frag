#version 450
#extension GL_GOOGLE_include_directive : require
// Partial filter with dual-source blending: the filtered pixel as the first output and the
// coverage as the second output's alpha, which the blend mixes with the frame.
#include "part_filter.glsl"

layout(location = 0, index = 0) out vec4 target0;
layout(location = 0, index = 1) out vec4 target1;

void main()
{
    target0 = filteredTexel();
    target1 = vec4(coverage());
}
