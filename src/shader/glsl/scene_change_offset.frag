#version 450
#extension GL_GOOGLE_include_directive : require
// Scene change "offset": the picture drawn moved by -offset; outside it nothing is drawn.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    ivec2 offset;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 size = textureSize(texture0, 0);
    const ivec2 p = pixelPosition() + offset;
    if (any(lessThan(p, ivec2(0))) || any(greaterThanEqual(p, size)))
        discard;
    target = texelFetch(texture0, p, 0);
}
