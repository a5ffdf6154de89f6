#version 450
#extension GL_GOOGLE_include_directive : require
// Chroma key map: per pixel (x, U, V, w) with U, V of the straight colour, w the keep weight
// and x the colour distance the corrections use. Nearly transparent pixels give 0.
#include "fetch.glsl"
#include "yuv.glsl"
#include "chroma_distance.glsl"
#include "chroma_key_constants.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 pixel = loadTexel(texture0, pixelPosition());
    if (pixel.a < 0.001) {
        target = vec4(0.0);
        return;
    }
    const vec2 uv = toYUV(pixel.rgb / pixel.a).yz;
    const vec2 xw = chromaDistance(uv, vec2(hueX, hueY), keyS, lenH, lenS);
    target = vec4(xw.x, uv, xw.y);
}
