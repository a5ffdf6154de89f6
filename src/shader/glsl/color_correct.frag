#version 450
#extension GL_GOOGLE_include_directive : require
// Colour correction: the straight colour turned in hue and scaled in luminance and chroma
// (only when one of them is not neutral), then stretched about 0.5 by contrast and lifted
// by brightness; optionally kept to 0..1. Nearly transparent pixels pass unchanged. The
// pixel constant says whether the colour turns through YUV (bit 0) and whether it is kept
// to 0..1 (bit 1), so the steps left out are not compiled.
#include "fetch.glsl"
#include "yuv.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float brightness;
    float contrast;
    float hue;
    float luminance;
    float chroma;
    float hueSin;
    float hueCos;
};
layout(constant_id = 0) const int kPixelConstant = 0;
const bool kProcessYUV = (kPixelConstant & 1) != 0;
const bool kProcessSaturate = (kPixelConstant & 2) != 0;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 pixel = loadTexel(texture0, pixelPosition());
    if (pixel.a < 0.001) {
        target = pixel;
        return;
    }
    vec3 c = pixel.rgb / pixel.a;
    if (kProcessYUV) {
        const vec3 yuv = toYUV(c);
        const float s = hueSin, k = hueCos;
        const vec2 turned = vec2(yuv.y * k - yuv.z * s, yuv.y * s + yuv.z * k) * chroma;
        c = fromYUV(vec3(yuv.x * luminance, turned));
    }
    c = c * contrast + brightness;
    float a = pixel.a;
    if (kProcessSaturate) {
        c = clamp(c, 0.0, 1.0);
        a = clamp(a, 0.0, 1.0);
    }
    target = vec4(c * a, a);
}
