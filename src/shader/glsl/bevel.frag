#version 450
#extension GL_GOOGLE_include_directive : require
// Bevel: the straight colour is raised by the alpha slope along step, summed over N
// samples each way (positions truncated toward zero, transparent outside), times depth.
// Nearly transparent pixels are copied, so the edge never spreads outside the shape.
//
// The loop runs over the draw's pixel constant (PixelConstantScope): its low byte is N, as
// the software rasterizer unrolls a loop of fixed length. Bits 6 + i (forward) and 18 + i
// (backward), for i from 2 to 13, say that sample i lands on the same texel as sample i - 1
// at every pixel, so its alpha is taken again rather than loaded.
#include "fetch.glsl"

layout(constant_id = 0) const int kShape = 1;
const int kSamples = kShape & 255;

bool repeats(int i, int firstBit)
{
    return i >= 2 && i <= 13 && ((kShape >> (firstBit + i)) & 1) != 0;
}

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec2 stepVector;
    float depth;
    int sampleNum;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy;
    const vec4 c = loadTexel(texture0, pixelPosition());
    if (c.a < 0.001) {
        target = c;
        return;
    }
    float slope = 0.0, forward = 0.0, backward = 0.0;
    for (int i = 1; i <= kSamples; ++i) {
        if (!repeats(i, 6))
            forward = loadTexel(texture0, ivec2(p + float(i) * stepVector)).a;
        if (!repeats(i, 18))
            backward = loadTexel(texture0, ivec2(p - float(i) * stepVector)).a;
        slope += forward - backward;
    }
    const vec3 rgb = clamp(c.rgb / c.a + slope * depth, 0.0, 1.0);
    target = vec4(rgb * c.a, c.a);
}
