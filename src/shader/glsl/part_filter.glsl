// Partial filter: the filtered frame read at the pixel plus offset (transparent outside
// it), and the mask's coverage over the frame.
#include "fetch.glsl"
#include "mask_coverage.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D mask;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    ivec2 offset;
    vec2 offsetMask;
    vec2 inverseMaskSize;
    float angleS;
    float angleC;
    int inverse; // read by the pass without dual-source blending
};

vec4 filteredTexel()
{
    return loadTexel(texture0, pixelPosition() + offset);
}

float coverage()
{
    return maskCoverage(mask, sampler0, offsetMask, inverseMaskSize, angleS, angleC);
}
