#version 450
#extension GL_GOOGLE_include_directive : require
// Mosaic: each pixel takes its block's mean from the reduced picture, at the block index
// floor((p + offset) / length) of its centre p.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec2 offset;
    float blockLength;
};
layout(location = 0) out vec4 target;

void main()
{
    target = loadTexel(texture0, ivec2(floor((gl_FragCoord.xy + offset) / blockLength)));
}
