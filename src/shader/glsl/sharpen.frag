#version 450
#extension GL_GOOGLE_include_directive : require
// Unsharp mask: c + (c - blurred) x level per colour channel, kept between 0 and the
// pixel's alpha so the premultiplied colour stays valid; alpha kept.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    float level;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec4 c = loadTexel(texture0, pixelPosition());
    const vec4 b = loadTexel(texture1, pixelPosition());
    const float a = max(c.a, 0.0);
    target = vec4(clamp(c.rgb + (c.rgb - b.rgb) * level, vec3(0.0), vec3(a)), c.a);
}
