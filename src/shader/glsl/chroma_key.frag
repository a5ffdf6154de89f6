#version 450
#extension GL_GOOGLE_include_directive : require
// Chroma key into a new picture: the pixel scaled by the keep weight (less by the colour
// distance with transparency correction); with colour correction a pixel near the key has
// its chroma pushed away from the key's by the distance. The pixel constant holds the
// border range, at bit 4 whether a correction is on, and at bit 5 whether the weight is
// measured here from the pixel (without a border) instead of read from the packed weights
// (texture1). Without corrections and with a border the key is its weights applied
// alone.
#include "fetch.glsl"
#include "key_border.glsl"
#include "chroma_key_constants.glsl"
#include "chroma_key_weight.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(location = 0) out vec4 target;

const bool kCorrections = (kPixelConstant & 16) != 0;
const bool kMeasured = (kPixelConstant & 32) != 0;

void main()
{
    const ivec2 position = pixelPosition();
    const vec4 pixel = texelFetch(texture0, position, 0);
    const vec2 weight = kMeasured ? vec2(keepWeight(pixel)) : keyWeight(texture1, position, divie);
    if (weight.x < 0.001) {
        target = vec4(0.0);
        return;
    }
    const float w = weight.y;
    if (!kCorrections) {
        target = pixel * w;
        return;
    }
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
