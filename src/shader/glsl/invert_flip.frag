#version 450
#extension GL_GOOGLE_include_directive : require
// The flip of 反転: each pixel reads the texel at pixel x step + offset (step -1 and offset
// size - 1 mirror an axis).
#include "fetch.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    ivec2 offset;
    ivec2 step;
};
layout(location = 0) out vec4 target;
void main()
{
    target = loadTexel(texture0, pixelPosition() * step + offset);
}
