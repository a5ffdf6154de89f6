// One box pass of the blur along one axis (AXIS 0 across, 1 down), in one edge mode
// (MODE 0 grow: the target is 2 x range longer and pixel n averages input n - 2 x range
// to n, transparent outside; 1 keep size, transparent outside; 2 keep size, the edge pixel
// repeated). All four channels average as stored, so colour and coverage blur together.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int width;
    int height;
    int range;
    float divide;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const ivec2 size = textureSize(texture0, 0);
    const ivec2 axis = AXIS == 0 ? ivec2(1, 0) : ivec2(0, 1);
    // No radius beyond the largest side is meaningful; capped so a draw always ends.
    const int r = clamp(range, 0, 16384);
#if MODE == 0
    const int first = -2 * r;
    const int last = 0;
#else
    const int first = -r;
    const int last = r;
#endif
    vec4 sum = vec4(0.0);
    for (int k = first; k <= last; ++k) {
        ivec2 at = position + axis * k;
#if MODE == 2
        at = clamp(at, ivec2(0), size - 1);
#endif
        sum += loadTexel(texture0, at);
    }
    target = sum * divide;
}
