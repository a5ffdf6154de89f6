#version 450
#extension GL_GOOGLE_include_directive : require
// Bevel: the straight colour is raised by the alpha slope along step, summed over N
// samples each way (positions truncated toward zero, transparent outside), times depth.
// Nearly transparent pixels are copied, so the edge never spreads outside the shape.
//
// The loop runs over the draw's pixel constant (PixelConstantScope), which equals N: the
// software rasterizer unrolls a loop of fixed length.
#include "fetch.glsl"

layout(constant_id = 0) const int kSamples = 1;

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
    float slope = 0.0;
    for (int i = 1; i <= kSamples; ++i)
        slope += loadTexel(texture0, ivec2(p + float(i) * stepVector)).a
            - loadTexel(texture0, ivec2(p - float(i) * stepVector)).a;
    const vec3 rgb = clamp(c.rgb / c.a + slope * depth, 0.0, 1.0);
    target = vec4(rgb * c.a, c.a);
}
