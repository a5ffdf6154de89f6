#version 450
#extension GL_GOOGLE_include_directive : require
// The chroma key map with its keep weight border-corrected from a ready neighbourhood sum
// (texture1, one float channel): max(1 + range (S w divie - 1), 0). A removed pixel stays
// removed; the map is then applied as one without correction.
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
    const vec4 k = loadTexel(texture0, position);
    const float sum = loadTexel(texture1, position).r;
    target = vec4(k.xyz, max(1.0 + float(range) * (sum * k.w * divie - 1.0), 0.0));
}
