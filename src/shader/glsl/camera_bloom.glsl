// One blur pass of the light bloom along AXIS (0 across, 1 down): the sum of the 2 range + 1
// texels centred on the pixel, times divive. Only the texels inside the area hold anything
// (elsewhere the input holds what it held before); the rest count as 0, as do those outside
// the picture.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int range;
    float divive;
    ivec2 unused;
    ivec4 area; // left, top, right, bottom
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const ivec2 axis = AXIS == 0 ? ivec2(1, 0) : ivec2(0, 1);
    const int r = clamp(range, 0, 16384);
    vec4 sum = vec4(0.0);
    for (int k = -r; k <= r; ++k) {
        const ivec2 at = position + axis * k;
        const vec4 texel = loadTexel(texture0, at);
        sum += all(greaterThanEqual(at, area.xy)) && all(lessThan(at, area.zw)) ? texel : vec4(0.0);
    }
    target = sum * divive;
}
