#version 450
#extension GL_GOOGLE_include_directive : require
// Colour-range conversion with the chroma key's packed weights (texture1): inside the range
// (weight 0) a pixel takes the after colour's chroma and its luminance scaled by
// afterY / beforeY; outside it (weight 1) it keeps its colour; between, it mixes. The pixel
// constant holds the border range, at bit 4 whether colour correction is on (without it the
// distance is never measured), and at bit 5 whether the weight is measured here from the
// pixel (without a border) instead of read from the weights.
#include "fetch.glsl"
#include "yuv.glsl"
#include "key_border.glsl"
#include "chroma_distance.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    float afterY;
    float afterU;
    float afterV;
    float beforeY;
    float beforeU;
    float beforeV;
    int range;
    float divie;
    float correct;
    // The key's measures, as the chroma key's constants hold them.
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float hueX;
    float hueY;
};
#include "chroma_key_weight.glsl"
layout(location = 0) out vec4 target;

const bool kCorrection = (kPixelConstant & 16) != 0;
const bool kMeasured = (kPixelConstant & 32) != 0;

void main()
{
    const ivec2 position = pixelPosition();
    const vec4 pixel = texelFetch(texture0, position, 0);
    if (pixel.a < 0.001) {
        target = vec4(0.0);
        return;
    }
    const float w = kMeasured ? keepWeight(pixel) : keyWeight(texture1, position, divie).y;
    // Worked in premultiplied colour, which the conversions and the mixing carry through
    // unchanged: only the luminance limit and the correction need the straight colour.
    const vec3 yuv = toYUV(pixel.rgb);
    vec2 uv = yuv.yz;
    if (kCorrection) {
        const vec2 straight = uv / pixel.a;
        const float x = chromaDistance(straight, vec2(hueX, hueY), keyS, lenH, lenS).x;
        const vec2 before = vec2(beforeU, beforeV);
        if (x > 0.0 && x < 1.0)
            uv = clamp((straight - before) / x + before, -0.5, 0.5) * pixel.a;
    }
    const float y = yuv.x;
    const float scaled = y * afterY * pixel.a / max(y, beforeY * pixel.a);
    const vec2 after = vec2(afterU, afterV) * pixel.a;
    target = vec4(fromYUV(vec3(scaled + w * (y - scaled), after + w * (uv - after))), pixel.a);
}
