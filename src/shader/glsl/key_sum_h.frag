#version 450
#extension GL_GOOGLE_include_directive : require
// First half of a key's neighbourhood sum: the weights (the one channel of the map) of the
// 2 range + 1 texels of the row around the pixel, positions outside counting 0. The sum
// goes into a one-channel float target.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int range;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 p = pixelPosition();
    float sum = 0.0;
    for (int x = -range; x <= range; ++x)
        sum += loadTexel(texture0, p + ivec2(x, 0)).r;
    target = vec4(sum);
}
