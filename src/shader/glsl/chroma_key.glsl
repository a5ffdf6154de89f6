// Chroma key with its key map (texture1): the pixel scaled by the keep weight (less by the
// colour distance with transparency correction); with colour correction a pixel near the
// key has its chroma pushed away from the key's by the distance.
#include "fetch.glsl"
#include "yuv.glsl"
#include "key_border.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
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

void applyKey(bool border)
{
    const ivec2 position = pixelPosition();
    const vec4 k = loadTexel(texture1, position);
    if (k.w < 0.001) {
        target = vec4(0.0);
        return;
    }
    const vec4 pixel = loadTexel(texture0, position);
    const float w = border ? borderWeight(texture1, position, range, divie, k.w) : k.w;
    const float a = w * min(max(k.x, transparent), 1.0);
    const float x = k.x * correct;
    if (x < 0.001 || x >= 1.0) {
        target = pixel * a;
        return;
    }
    const vec2 key = vec2(keyU, keyV);
    const vec2 uv = clamp((k.yz - key) / x + key, -0.5, 0.5);
    const float y = luma(pixel.rgb / pixel.a);
    target = vec4(fromYUV(vec3(y, uv)) * pixel.a, pixel.a) * a;
}
