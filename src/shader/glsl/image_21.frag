#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 21: exponential brightness expansion, e^(base x c + 1) per colour channel,
// c limited to 0..1; alpha kept.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    float base;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec4 t = loadTexel(texture0, pixelPosition());
    target = vec4(exp(base * clamp(t.rgb, 0.0, 1.0) + 1.0), t.a);
}
