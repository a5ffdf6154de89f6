#version 450
#extension GL_GOOGLE_include_directive : require
// The colour key without border correction in one pass, with no mask between: the pixel
// scaled by its mask (0 inside the key's box, 1 outside).
#include "fetch.glsl"
#include "color_key_weight.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 pixel = texelFetch(texture0, pixelPosition(), 0);
    target = pixel * keepWeight(pixel);
}
