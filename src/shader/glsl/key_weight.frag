#version 450
#extension GL_GOOGLE_include_directive : require
// A key's weights (texture0) border-corrected from a ready neighbourhood sum (texture1),
// both one float channel: max(1 + range (S w divie - 1), 0). A removed pixel stays removed;
// the weights are then applied as ones without correction.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float keyU;
    float keyV;
    int range;
    float divie;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const float w = texelFetch(texture0, position, 0).r;
    const float sum = texelFetch(texture1, position, 0).r;
    target = vec4(max(1.0 + float(range) * (sum * w * divie - 1.0), 0.0));
}
