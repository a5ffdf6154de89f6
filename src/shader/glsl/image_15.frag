#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 15: copy with every colour channel kept between 0 and the texel's alpha,
// so the result stays a valid premultiplied colour.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const vec4 t = loadTexel(texture0, pixelPosition());
    const float a = max(t.a, 0.0);
    target = vec4(min(max(t.rgb, vec3(0.0)), vec3(a)), a);
}
