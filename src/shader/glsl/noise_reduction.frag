#version 450
#extension GL_GOOGLE_include_directive : require
// Noise reduction: each colour channel moves towards its neighbours in the square of
// radius range by the differences that are small: |d| counts fully up to limit, falls to 0
// at 2 limit, and never beyond either pixel's alpha. Nearly transparent pixels are copied.
//
// The square's radius is the draw's pixel constant (PixelConstantScope), equal to range: the
// software rasterizer unrolls the loops of fixed length.
#include "fetch.glsl"

layout(constant_id = 0) const int kRange = 1;

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int range;
    float level;
    float limit;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const vec4 c = loadTexel(texture0, position);
    if (c.a < 0.001) {
        target = c;
        return;
    }
    const int r = kRange;
    vec3 sum = vec3(0.0);
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
            const vec4 n = loadTexel(texture0, position + ivec2(i, j));
            const vec3 d = n.rgb - c.rgb;
            const vec3 size = abs(d);
            vec3 m = max(size - 2.0 * max(size - limit, vec3(0.0)), vec3(0.0));
            m = min(m, vec3(min(c.a, n.a)));
            sum += sign(d) * m;
        }
    target = vec4(c.rgb + sum * level, c.a);
}
