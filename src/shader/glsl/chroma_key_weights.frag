#version 450
#extension GL_GOOGLE_include_directive : require
// The chroma key's keep weights alone, into a one-channel weight buffer: what the key and
// the colour-range conversion read around every pixel. Nearly transparent pixels give 0.
#include "fetch.glsl"
#include "yuv.glsl"
#include "chroma_distance.glsl"
#include "chroma_key_constants.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 pixel = loadTexel(texture0, pixelPosition());
    const vec2 uv = toYUV(pixel.rgb / max(pixel.a, 0.001)).yz;
    target = vec4(pixel.a < 0.001 ? 0.0 : chromaDistance(uv, keyH, keyS, lenH, lenS).y);
}
