#version 450
#extension GL_GOOGLE_include_directive : require
// Colour key from its mask (texture0, one float channel, 0 or 1) as alpha for the mask
// blend: a kept pixel fades by how much of its neighbourhood the key removed, a removed one
// vanishes. With a range of 0 the centre alone is read and the mask is kept as it is.
#include "fetch.glsl"
#include "key_border.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec3 key;
    int range;
    vec3 len;
    float divie;
};
layout(location = 0) out vec4 target;

void main()
{
    float m;
    const float sum = borderSum(texture0, pixelPosition(), m);
    target = vec4(0.0, 0.0, 0.0, m >= 0.001 ? max(1.0 + float(range) * (sum * m * divie - 1.0), 0.0) : 0.0);
}
