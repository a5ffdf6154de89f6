// Border: the object's coverage within a disc of radius range around each pixel, weighted
// by distance, eased by a smooth step against limit and painted in the colour (or in the
// pattern, repeated from the top-left corner). SMALL sums the input's texels directly;
// otherwise a grid of (2 range + 1)^2 linear samples, step apart, of the reduced picture
// (or of the input when a pattern is drawn) is summed. PATTERN reads the pattern at
// texture 1.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
#if PATTERN
layout(binding = 1) uniform texture2D texture1;
#endif
#if !SMALL
layout(binding = 16) uniform sampler sampler0;
#endif
layout(std140, binding = 32) uniform constant0 {
    vec4 color;
    vec2 offset;
    vec2 stepVector;
    vec2 ratio;
    int range;
    float inverseRange;
    float limit;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const int r = clamp(range, 0, 64);
    float coverage = 0.0;
#if SMALL
    const ivec2 origin = position + ivec2(offset);
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
            const float w = 1.0 - min((sqrt(float(i * i + j * j)) - 1.0) * inverseRange, 1.0);
            coverage += loadTexel(texture0, origin + ivec2(i, j)).a * w;
        }
#else
    const vec2 u0 = gl_FragCoord.xy * ratio + offset;
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i) {
            const float w = 1.0 - min((sqrt(float(i * i + j * j)) - 0.5) * inverseRange, 1.0);
            const vec2 uv = u0 + vec2(float(i + r) * stepVector.x, float(j + r) * stepVector.y);
            coverage += textureLod(sampler2D(texture0, sampler0), uv, 0.0).a * w;
        }
#endif
    const float s = clamp(coverage / limit, 0.0, 1.0);
    const float eased = s * s * (3.0 - 2.0 * s);
#if PATTERN
    const ivec2 size = textureSize(texture1, 0);
    target = texelFetch(texture1, position % size, 0) * eased;
#else
    target = color * eased;
#endif
}
