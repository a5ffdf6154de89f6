#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The flash over the box around the object and the centre, where the rays past a pixel's
// stretch may still cross the object: the pixels near the centre take their rays sample by
// sample from the object (texture0), the others from both ends of their stretch of the sums
// along rays; then the object is added in front of them (kMode 0), laid over them (1) or
// left out (2). Without sums every pixel is summed sample by sample and the sums are left
// unread.
#include "fetch.glsl"
#include "flash.glsl"
#include "radial_samples.glsl"

layout(constant_id = 0) const int kMode = 0;
layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy + offset;
    vec4 light;
    if (length(p - center) < exactRadius)
        light = radialSamples(texture0, p, center, sampleNum, sampleStep);
    else
        light = stretchMean(rayPlace(p - center));
    target = composed(tinted(light), loadTexel(texture0, pixelPosition() + inputOffset), kMode);
}
