#version 450
#extension GL_GOOGLE_include_directive : require
// Chroma key with its packed weights (texture1) and a correction on: the pixel scaled by the keep
// weight (less by the colour distance with transparency correction); with colour
// correction a pixel near the key has its chroma pushed away from the key's by the
// distance. Without corrections the key is the weights' multiply blend alone.
#include "fetch.glsl"
#include "yuv.glsl"
#include "key_border.glsl"
#include "chroma_distance.glsl"
#include "chroma_key_constants.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const vec2 weight = keyWeight(texture1, position, divie);
    if (weight.x < 0.001) {
        target = vec4(0.0);
        return;
    }
    const vec4 pixel = texelFetch(texture0, position, 0);
    const float w = weight.y;
    const vec3 straight = pixel.rgb / pixel.a;
    const vec3 yuv = toYUV(straight);
    const float distance = chromaDistance(yuv.yz, vec2(hueX, hueY), keyS, lenH, lenS).x;
    const float a = w * min(max(distance, transparent), 1.0);
    const float x = distance * correct;
    if (x < 0.001 || x >= 1.0) {
        target = pixel * a;
        return;
    }
    const vec2 key = vec2(keyU, keyV);
    const vec2 uv = clamp((yuv.yz - key) / x + key, -0.5, 0.5);
    target = vec4(fromYUV(vec3(luma(straight), uv)) * pixel.a, pixel.a) * a;
}
