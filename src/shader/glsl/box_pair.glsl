// Two grow-mode box passes of the blur along one axis (AXIS 0 across, 1 down) drawn as one:
// radii range and range2, the target 2 x (range + range2) longer than the input. Their
// product is a trapezoid of whole weights: input n - d counts min(2 range, d) -
// max(0, d - 2 range2) + 1 times in target n, for d = 0 .. 2 (range + range2); divide is
// 1 / ((2 range + 1)(2 range2 + 1)). One pass in place of two saves a whole write and read
// of the picture, and the sum stays in single precision between the two.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int range;
    int range2;
    float divide;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const ivec2 axis = AXIS == 0 ? ivec2(1, 0) : ivec2(0, 1);
    // No radius beyond the largest side is meaningful; capped so a draw always ends.
    const int r1 = clamp(range, 0, 16384), r2 = clamp(range2, 0, 16384);
    vec4 sum = vec4(0.0);
    for (int d = 0; d <= 2 * (r1 + r2); ++d)
        sum += float(min(2 * r1, d) - max(0, d - 2 * r2) + 1) * loadTexel(texture0, position - axis * d);
    target = sum * divide;
}
