#version 450
#extension GL_GOOGLE_include_directive : require
// Chroma key map: per pixel (x, U, V, w) with U, V of the straight colour, w the keep weight
// (0 inside the hue and saturation range of the key, rising steeply outside it) and x the
// colour distance the corrections use. Nearly transparent pixels give 0.
#include "fetch.glsl"
#include "yuv.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float keyH;
    float keyS;
    float lenH;
    float lenS;
    float keyU;
    float keyV;
    int range;
    float divie;
    float correct;
    float transparent;
};
layout(location = 0) out vec4 target;

const float kPi = 3.14159265358979;

void main()
{
    const vec4 pixel = loadTexel(texture0, pixelPosition());
    if (pixel.a < 0.001) {
        target = vec4(0.0);
        return;
    }
    const vec2 uv = toYUV(pixel.rgb / pixel.a).yz;
    // A grey pixel has no hue: it counts as hue 0, as the key colour does.
    const float h = uv == vec2(0.0) ? 0.0 : atan(uv.y, uv.x) / kPi;
    float dh = abs(h - keyH);
    if (dh >= 1.0)
        dh = 2.0 - dh;
    const float s = length(uv);
    const float outside = max(dh - lenH, 0.0);
    const float w = min(8.0 * (outside + max(abs(s - keyS) - lenS, 0.0)), 1.0);
    const float x = max(abs(keyS - s) / keyS, 8.0 * outside);
    target = vec4(x, uv, w);
}
