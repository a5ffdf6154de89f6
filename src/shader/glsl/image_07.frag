#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 7: input 0 to the first output and input 1 to the second source of the
// dual-source blend states.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(location = 0, index = 0) out vec4 target0;
layout(location = 0, index = 1) out vec4 target1;

void main()
{
    const ivec2 position = pixelPosition();
    target0 = loadTexel(texture0, position);
    target1 = loadTexel(texture1, position);
}
