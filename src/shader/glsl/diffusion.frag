#version 450
#extension GL_GOOGLE_include_directive : require
// Diffused light: the blurred copy b, lightened where the picture o (read at the pixel
// plus offset, transparent outside) is brighter than it, at level.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    ivec2 offset;
    float level;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 p = pixelPosition();
    const vec4 b = loadTexel(texture0, p);
    const vec4 o = loadTexel(texture1, p + offset);
    target = vec4(max(b.rgb, o.rgb * b.a) * level, b.a * level);
}
