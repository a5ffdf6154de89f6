// The glow's rays over its light with a margin (glow_light.frag) wide enough that every
// sample lies inside: samples along a ray weigh S((N - i) / N), S(t) = t^2 (3 - 2t), and
// are read with no bound check. The tiles of the result whose lines pass no light
// (texture1: red for the first line, green for the second) gather nothing.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
#include "line_constants.glsl"
layout(binding = 1) uniform texture2D lineTiles;
layout(location = 0) out vec4 target;

// The two samples of one i share their weight, so one loop takes both. The centre is the
// loop's first step, its two samples the same texel at half the weight: a block of pixels
// whose line passes no light runs one step of the loop and reads no more.
vec4 gatherLine(Line l)
{
    const vec2 p = gl_FragCoord.xy + l.offset;
    // More samples than the largest diagonal cannot be meant; capped so a draw always ends.
    const int n = clamp(unfolded(l.sampleNum), 1, 32768);
    const float fn = float(n);
    vec4 sum = vec4(0.0);
    float weights = 0.0;
    for (int i = 0; i < n; ++i) {
        const float t = (fn - float(i)) / fn, w = t * t * (3.0 - 2.0 * t) * (i == 0 ? 0.5 : 1.0);
        sum += w * (texelFetch(texture0, ivec2(p + float(i) * l.stepVector), 0)
                   + texelFetch(texture0, ivec2(p - float(i) * l.stepRatio * l.stepVector), 0));
        weights += 2.0 * w;
    }
    return sum / weights;
}

void main()
{
    // The software rasterizer runs every branch for every pixel, and a discarded pixel runs
    // on as well, but a loop only as long as one of its lanes is on: under the branch a
    // block of pixels whose line passes no light takes a single step of its loop.
    const vec4 lit = texelFetch(lineTiles, pixelPosition() >> 3, 0);
#ifdef LINE_PAIR
    if (lit.r == 0.0 && lit.g == 0.0)
        discard;
    vec4 first = vec4(0.0), second = vec4(0.0);
    if (lit.r > 0.0)
        first = gatherLine(lines[0]);
    if (lit.g > 0.0)
        second = gatherLine(lines[1]);
    target = vec4(first.rgb + second.rgb, first.a + second.a - first.a * second.a);
#else
    if (lit.r == 0.0)
        discard;
    target = lit.r > 0.0 ? gatherLine(line) : vec4(0.0);
#endif
}
