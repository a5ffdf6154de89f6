#version 450
#extension GL_GOOGLE_include_directive : require
// A key's weights (texture0) border-corrected from a ready neighbourhood sum (texture1),
// both one float channel: max(1 + range (S w divie - 1), 0). A removed pixel stays removed;
// the weights are then applied as ones without correction, packed as the passes that apply
// them read them (key_packing.glsl).
#include "fetch.glsl"
#include "key_packing.glsl"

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
    const ivec2 origin = ivec2(2, 1) * (pixelPosition() - kPackedApron);
    vec2 corrected;
    for (int k = 0; k < 2; ++k) {
        const ivec2 position = origin + ivec2(k, 0);
        const float w = loadTexel(texture0, position).r;
        const float sum = loadTexel(texture1, position).r;
        corrected[k] = max(1.0 + float(range) * (sum * w * divie - 1.0), 0.0);
    }
    target = vec4(packWeights(corrected.x, corrected.y));
}
