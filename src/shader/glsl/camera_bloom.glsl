// One blur pass of the light bloom along AXIS (0 across, 1 down): the sum of the 2 range + 1
// texels centred on the pixel, times divive. Texels outside the picture count as 0.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int range;
    float divive;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const ivec2 axis = AXIS == 0 ? ivec2(1, 0) : ivec2(0, 1);
    const int r = clamp(range, 0, 16384);
    vec4 sum = vec4(0.0);
    for (int k = -r; k <= r; ++k)
        sum += loadTexel(texture0, position + axis * k);
    target = sum * divive;
}
