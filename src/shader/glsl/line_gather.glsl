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

// The two samples of one i share their weight, so one loop takes both; where every sample of
// the pixel lands inside the picture (most pixels), the reads skip their bound checks.
vec4 gatherLine(Line l)
{
    const vec2 p = gl_FragCoord.xy + l.offset;
    // More samples than the largest diagonal cannot be meant; capped so a draw always ends.
    const int n = clamp(unfolded(l.sampleNum), 1, 32768);
    const vec2 ahead = p + float(n - 1) * l.stepVector, behind = p - float(n - 1) * l.stepRatio * l.stepVector;
    // A margin of a pixel keeps the samples between the two ends inside, however they round.
    const vec2 low = min(min(ahead, behind), p), high = max(max(ahead, behind), p);
    const bool inside = all(greaterThanEqual(low, vec2(1.0))) && all(lessThan(high, vec2(textureSize(texture0, 0) - 1)));
    vec4 sum = loadTexel(texture0, ivec2(p));
    float weights = 1.0;
    if (inside) {
        for (int i = 1; i < n; ++i) {
            const float w = WEIGHT(float(i), float(n));
            sum += w * (texelFetch(texture0, ivec2(p + float(i) * l.stepVector), 0)
                       + texelFetch(texture0, ivec2(p - float(i) * l.stepRatio * l.stepVector), 0));
            weights += 2.0 * w;
        }
    } else {
        for (int i = 1; i < n; ++i) {
            const float w = WEIGHT(float(i), float(n));
            sum += w * (loadTexel(texture0, ivec2(p + float(i) * l.stepVector))
                       + loadTexel(texture0, ivec2(p - float(i) * l.stepRatio * l.stepVector)));
            weights += 2.0 * w;
        }
    }
    return sum / weights;
}

void main()
{
#ifdef LIT_TILES
    // Nothing to gather where a line stays clear of the input's lit tiles: it adds nothing.
    const vec4 lit = texelFetch(lineTiles, pixelPosition() >> 3, 0);
#else
    const vec4 lit = vec4(1.0);
#endif
    // A pixel left alone is what adding nothing gives; the software rasterizer skips the rest
    // of a block whose pixels are all discarded.
#ifdef LINE_PAIR
    if (lit.r == 0.0 && lit.g == 0.0)
        discard;
    const vec4 first = lit.r > 0.0 ? gatherLine(lines[0]) : vec4(0.0);
    const vec4 second = lit.g > 0.0 ? gatherLine(lines[1]) : vec4(0.0);
    target = vec4(first.rgb + second.rgb, first.a + second.a - first.a * second.a);
#else
    if (lit.r == 0.0)
        discard;
    target = gatherLine(line);
#endif
}
