#version 450
#extension GL_GOOGLE_include_directive : require
// Directional blur: forward samples at p + i x step for i = 0 ... N - 1 and backward samples
// at p - i x stepRatio x step for i = 1 ... N - 1, each read at the position truncated toward
// zero (transparent outside), weighted by 1 - i^2 / N^2 and normalised. p is the pixel
// centre plus offset, in input pixels. The two samples of one i share their weight, so one
// loop takes both; where every sample of the pixel lands inside the picture (most pixels),
// the reads skip their bound checks.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    vec2 stepVector;
    float stepRatio;
    int sampleNum;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    // More samples than the largest diagonal cannot be meant; capped so a draw always ends.
    const int n = clamp(unfolded(sampleNum), 1, 32768);
    const float square = float(n) * float(n);
    const vec2 ahead = p + float(n - 1) * stepVector, behind = p - float(n - 1) * stepRatio * stepVector;
    // A margin of a pixel keeps the samples between the two ends inside, however they round.
    const vec2 low = min(min(ahead, behind), p), high = max(max(ahead, behind), p);
    const bool inside = all(greaterThanEqual(low, vec2(1.0))) && all(lessThan(high, vec2(textureSize(texture0, 0) - 1)));
    vec4 sum = loadTexel(texture0, ivec2(p));
    float weights = 1.0;
    if (inside) {
        for (int i = 1; i < n; ++i) {
            const float w = 1.0 - float(i * i) / square;
            sum += w * (texelFetch(texture0, ivec2(p + float(i) * stepVector), 0)
                       + texelFetch(texture0, ivec2(p - float(i) * stepRatio * stepVector), 0));
            weights += 2.0 * w;
        }
    } else {
        for (int i = 1; i < n; ++i) {
            const float w = 1.0 - float(i * i) / square;
            sum += w * (loadTexel(texture0, ivec2(p + float(i) * stepVector))
                       + loadTexel(texture0, ivec2(p - float(i) * stepRatio * stepVector)));
            weights += 2.0 * w;
        }
    }
    target = sum / weights;
}
