#version 450
#extension GL_GOOGLE_include_directive : require
// Second half of a key's neighbourhood sum: the row sums (a one-channel float texture) of
// the 2 range + 1 rows around the pixel, rows outside counting 0.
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
    for (int y = -range; y <= range; ++y)
        sum += loadTexel(texture0, p + ivec2(0, y)).r;
    target = vec4(sum);
}
