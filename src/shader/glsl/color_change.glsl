// Colour-range conversion with the chroma key's map (texture1): inside the range (weight 0)
// a pixel takes the after colour's chroma and its luminance scaled by afterY / beforeY;
// outside it (weight 1) it keeps its colour; between, it mixes.
#include "fetch.glsl"
#include "yuv.glsl"
#include "key_border.glsl"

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
};
layout(location = 0) out vec4 target;

void changeColor(bool border)
{
    const ivec2 position = pixelPosition();
    const vec4 pixel = loadTexel(texture0, position);
    if (pixel.a < 0.001) {
        target = vec4(0.0);
        return;
    }
    const vec4 k = loadTexel(texture1, position);
    const float w = border ? borderWeight(texture1, position, range, divie, k.w) : k.w;
    const float x = k.x * correct;
    const vec2 before = vec2(beforeU, beforeV);
    const vec2 uv = x > 0.0 && x < 1.0 ? clamp((k.yz - before) / x + before, -0.5, 0.5) : k.yz;
    const float y = luma(pixel.rgb / pixel.a);
    const float scaled = y * afterY / max(y, beforeY);
    const vec2 after = vec2(afterU, afterV);
    const vec3 yuv = vec3(scaled + w * (y - scaled), after + w * (uv - after));
    target = vec4(fromYUV(yuv) * pixel.a, pixel.a);
}
