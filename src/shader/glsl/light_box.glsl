// One box pass of the light filter along AXIS (0 across, 1 down). GROW sums 2 range + 1
// texels ending at the pixel (the target is 2 range longer), otherwise range texels on
// each side. SOURCE 0 sums all four channels; 1 the alpha, 2 the transparency (1 - alpha),
// each times the colour. Texels outside the input are transparent. Times divide.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec4 color;
    int range;
    float divide;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const ivec2 axis = AXIS == 0 ? ivec2(1, 0) : ivec2(0, 1);
    const int r = clamp(range, 0, 16384);
#if GROW
    const int first = -2 * r, last = 0;
#else
    const int first = -r, last = r;
#endif
    vec4 sum = vec4(0.0);
    float alpha = 0.0;
    for (int k = first; k <= last; ++k) {
        const vec4 t = loadTexel(texture0, position + axis * k);
#if SOURCE == 0
        sum += t;
#elif SOURCE == 1
        alpha += t.a;
#else
        alpha += 1.0 - t.a;
#endif
    }
#if SOURCE == 0
    target = sum * divide;
#else
    target = alpha * divide * color;
#endif
}
