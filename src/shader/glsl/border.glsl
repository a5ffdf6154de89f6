// Border: the object's coverage within a disc of radius range around each pixel, weighted
// by distance, eased by a smooth step against limit and painted in the colour (or in the
// pattern, repeated from the top-left corner). SMALL sums the input's texels directly;
// otherwise a grid of (2 range + 1)^2 linear samples, step apart, of the reduced picture
// (or of the input when a pattern is drawn) is summed. PATTERN reads the pattern at
// texture 1. OVER (small sums only) draws the input itself over the border in the same
// pass, saving the filter a second pass over the whole picture.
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

#if SMALL
const float kNearest = 1.0;
#else
const float kNearest = 0.5;
#endif

void main()
{
    const ivec2 position = pixelPosition();
    const int r = clamp(range, 0, 64);
#if SMALL
    const ivec2 origin = position + ivec2(offset);
#if OVER
    // An opaque object hides the border under it.
    const vec4 object = loadTexel(texture0, origin);
    if (object.a >= 1.0) {
        target = object;
        return;
    }
#endif
#else
    const vec2 u0 = gl_FragCoord.xy * ratio + offset;
#endif
    // The disc is summed ring by ring from its centre outwards, the heaviest weights first.
    // Every term is a weight of 0 or more times an alpha of 0 or more, so once the sum
    // reaches the limit the eased coverage is 1 whatever the outer rings hold: inside an
    // opaque object the sum ends after a ring or two.
    float coverage = 0.0;
    for (int k = 0; k <= r && coverage < limit; ++k)
        for (int j = -k; j <= k; ++j) {
            // The ring's top and bottom rows whole, its other rows at their two ends.
            const int stride = j == -k || j == k ? 1 : 2 * k;
            for (int i = -k; i <= k; i += stride) {
                const float w = 1.0 - min((sqrt(float(i * i + j * j)) - kNearest) * inverseRange, 1.0);
#if SMALL
                coverage += loadTexel(texture0, origin + ivec2(i, j)).a * w;
#else
                const vec2 uv = u0 + vec2(float(i + r) * stepVector.x, float(j + r) * stepVector.y);
                coverage += textureLod(sampler2D(texture0, sampler0), uv, 0.0).a * w;
#endif
            }
        }
    const float s = clamp(coverage / limit, 0.0, 1.0);
    const float eased = s * s * (3.0 - 2.0 * s);
#if PATTERN
    const ivec2 size = textureSize(texture1, 0);
    vec4 border = texelFetch(texture1, position % size, 0) * eased;
#else
    vec4 border = color * eased;
#endif
#if OVER
    target = object + border * (1.0 - object.a);
#else
    target = border;
#endif
}
