#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The flash, one pixel of the grown picture: its rays are the radial blur of the object
// (texture0), the plain mean of its samples; tinted and scaled, then the object is added in
// front of them (kMode 0), laid over them (1) or left out (2).
#include "fetch.glsl"
#include "flash.glsl"
#include "radial_samples.glsl"

layout(constant_id = 0) const int kMode = 0;
layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 light = radialSamples(texture0, gl_FragCoord.xy + offset, center, sampleNum, sampleStep);
    target = composed(tinted(light), loadTexel(texture0, pixelPosition() + inputOffset), kMode);
}
