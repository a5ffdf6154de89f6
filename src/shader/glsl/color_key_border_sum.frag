#version 450
#extension GL_GOOGLE_include_directive : require
// Colour key border correction of its mask (texture0) from a ready neighbourhood sum
// (texture1), both one float channel, for wide borders: max(1 + range (S m divie - 1), 0)
// for a kept centre m, as alpha for the mask blend.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    vec3 key;
    int range;
    vec3 len;
    float divie;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const float m = loadTexel(texture0, position).r;
    const float sum = loadTexel(texture1, position).r;
    target = vec4(0.0, 0.0, 0.0, m >= 0.001 ? max(1.0 + float(range) * (sum * m * divie - 1.0), 0.0) : 0.0);
}
