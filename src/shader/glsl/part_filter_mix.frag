#version 450
#extension GL_GOOGLE_include_directive : require
// Partial filter without dual-source blending: the filtered pixel and a copy of the frame
// (texture2) mixed by the coverage, into a temporary that replaces the frame; inverse
// swaps the two.
#include "part_filter.glsl"

layout(binding = 2) uniform texture2D frame;
layout(location = 0) out vec4 target;

void main()
{
    const float m = coverage();
    const vec4 filtered = filteredTexel();
    const vec4 original = loadTexel(frame, pixelPosition());
    target = inverse != 0 ? mix(filtered, original, m) : mix(original, filtered, m);
}
