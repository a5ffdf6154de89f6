// A weighted gather along a line through each pixel: forward samples at p + i x step for
// i = 0 ... N - 1 and backward samples at p - i x stepRatio x step for i = 1 ... N - 1, each
// read at the position truncated toward zero (transparent outside), weighted by
// WEIGHT(i, N) and normalised. p is the pixel centre plus offset, in input pixels.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 stepVector;
    float stepRatio;
    int sampleNum;
    int tileStride;
};
layout(location = 0) out vec4 target;

#ifdef LIT_TILES
// Texture1: one texel per 8 x 8 tile of the target, not zero where a line of the tile may
// pass the input's light.
layout(binding = 1) uniform texture2D lineTiles;
#endif

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    // More samples than the largest diagonal cannot be meant; capped so a draw always ends.
    const int n = clamp(sampleNum, 1, 32768);
#ifdef LIT_TILES
    // Nothing to gather where the whole line stays clear of the input's lit tiles: the pass
    // adds nothing there.
    if (texelFetch(lineTiles, pixelPosition() >> 3, 0).a <= 0.0) {
        target = vec4(0.0);
        return;
    }
#endif
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = 0; i < n; ++i) {
        const float w = WEIGHT(float(i), float(n));
        sum += w * loadTexel(texture0, ivec2(p + float(i) * stepVector));
        weights += w;
    }
    for (int i = 1; i < n; ++i) {
        const float w = WEIGHT(float(i), float(n));
        sum += w * loadTexel(texture0, ivec2(p - float(i) * stepRatio * stepVector));
        weights += w;
    }
    target = weights > 0.0 ? sum / weights : vec4(0.0);
}
