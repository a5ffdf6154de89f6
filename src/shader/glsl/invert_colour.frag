#version 450
#extension GL_GOOGLE_include_directive : require
// The colour inversion of 反転 on the straight colour as Y, U, V: Y' = step Y + offset
// (luminance), U' = invert U, V' = invert V (hue), premultiplied again. Nearly transparent
// pixels are copied.
#include "fetch.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float offset;
    float step;
    float invert;
};
layout(location = 0) out vec4 target;
void main()
{
    const vec4 t = loadTexel(texture0, pixelPosition());
    if (t.a < 0.001) {
        target = t;
        return;
    }
    const vec3 c = t.rgb / t.a;
    const float y = step * luma(c) + offset;
    const float u = invert * dot(c, vec3(-0.169, -0.331, 0.5));
    const float v = invert * dot(c, vec3(0.5, -0.419, -0.081));
    target = vec4(vec3(y + 1.402 * v, y - 0.344 * u - 0.714 * v, y + 1.772 * u) * t.a, t.a);
}
