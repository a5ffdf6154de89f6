// A weighted gather along a line through each pixel: forward samples at p + i x step for
// i = 0 ... N - 1 and backward samples at p - i x stepRatio x step for i = 1 ... N - 1, each
// read at the position truncated toward zero (transparent outside), weighted by
// WEIGHT(i, N) and normalised. p is the pixel centre plus offset, in input pixels.
// LINE_PAIR gathers along two lines and gives what drawing the first and then the second
// with the blend that adds colour and lays alpha over would add.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
#include "line_constants.glsl"
layout(location = 0) out vec4 target;

#ifdef LIT_TILES
// Texture1: one texel per 8 x 8 tile of the target, its red (and for a pair, green) not
// zero where a line of the tile may pass the input's light.
layout(binding = 1) uniform texture2D lineTiles;
#endif

vec4 gatherLine(Line l)
{
    const vec2 p = gl_FragCoord.xy + l.offset;
    // More samples than the largest diagonal cannot be meant; capped so a draw always ends.
    const int n = clamp(l.sampleNum, 1, 32768);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = 0; i < n; ++i) {
        const float w = WEIGHT(float(i), float(n));
        sum += w * loadTexel(texture0, ivec2(p + float(i) * l.stepVector));
        weights += w;
    }
    for (int i = 1; i < n; ++i) {
        const float w = WEIGHT(float(i), float(n));
        sum += w * loadTexel(texture0, ivec2(p - float(i) * l.stepRatio * l.stepVector));
        weights += w;
    }
    return weights > 0.0 ? sum / weights : vec4(0.0);
}

void main()
{
#ifdef LIT_TILES
    // Nothing to gather where a line stays clear of the input's lit tiles: it adds nothing.
    const vec4 lit = texelFetch(lineTiles, pixelPosition() >> 3, 0);
#else
    const vec4 lit = vec4(1.0);
#endif
#ifdef LINE_PAIR
    const vec4 first = lit.r > 0.0 ? gatherLine(lines[0]) : vec4(0.0);
    const vec4 second = lit.g > 0.0 ? gatherLine(lines[1]) : vec4(0.0);
    target = vec4(first.rgb + second.rgb, first.a + second.a - first.a * second.a);
#else
    target = lit.r > 0.0 ? gatherLine(line) : vec4(0.0);
#endif
}
