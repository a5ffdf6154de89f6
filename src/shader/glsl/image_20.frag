#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 20: bright pass. w = max(luma - threshold, 0) x ratio; the colour is
// w x texel limited per channel, the alpha w limited to 1.
#include "fetch.glsl"
#include "bright_pass.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float threshold;
    float ratio;
    float limit;
};
layout(location = 0) out vec4 target;

void main()
{
    target = brightOf(loadTexel(texture0, pixelPosition()), threshold, ratio, limit);
}
