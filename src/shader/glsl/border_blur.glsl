// Border blur passes; range = (horizontal, vertical) radii, divide their 1 / (2r + 1).
// PASS 0 fades the picture towards its rectangular edges; PASS 1 masks it by its own
// softened alpha (texture 1 the averaged alpha); PASS 2 and 3 average the alpha across and
// down (transparent outside, colour 0).
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
#if PASS == 1
layout(binding = 1) uniform texture2D texture1;
#endif
layout(std140, binding = 32) uniform constant0 {
    ivec2 range;
    vec2 divide;
};
layout(location = 0) out vec4 target;

float fade(float distance, int radius)
{
    // No radius: no fade along that axis.
    const float t = radius > 0 ? clamp(distance / float(radius), 0.0, 1.0) : 1.0;
    return 1.0 - t * t * (3.0 - 2.0 * t);
}

void main()
{
    const ivec2 position = pixelPosition();
    const vec4 c = loadTexel(texture0, position);
#if PASS == 0
    const vec2 size = vec2(textureSize(texture0, 0));
    const vec2 p = gl_FragCoord.xy;
    const float ux = fade(min(p.x, size.x - p.x), range.x);
    const float uy = fade(min(p.y, size.y - p.y), range.y);
    target = c * max(1.0 - sqrt(ux * ux + uy * uy), 0.0);
#elif PASS == 1
    const float m = loadTexel(texture1, position).a;
    target = c * clamp(2.0 * m * c.a - 1.0, 0.0, 1.0);
#else
    const int axis = PASS == 2 ? 0 : 1;
    const int r = clamp(range[axis], 0, 16384);
    const ivec2 unit = axis == 0 ? ivec2(1, 0) : ivec2(0, 1);
    float sum = 0.0;
    for (int k = -r; k <= r; ++k)
        sum += loadTexel(texture0, position + unit * k).a;
    target = vec4(0.0, 0.0, 0.0, sum * divide[axis]);
#endif
}
