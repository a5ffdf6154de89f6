// Frame line: a rectangular line of width len outside the rectangle dist - |p - center|
// > len, its corners rounded by radius, antialiased over one pixel at both edges. Inside,
// the input (read at the pixel plus offset, transparent outside) shows. PATTERN paints the
// line with the pattern at texture 1, repeated from the top-left corner.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
#if PATTERN
layout(binding = 1) uniform texture2D texture1;
#endif
layout(std140, binding = 32) uniform constant0 {
    vec4 color;
    vec2 center;
    vec2 offset;
    vec2 dist;
    float radius;
    float len;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec2 p = gl_FragCoord.xy;
#if PATTERN
    const ivec2 size = textureSize(texture1, 0);
    const vec4 line = texelFetch(texture1, ivec2(floor(p)) % size, 0);
#else
    const vec4 line = color;
#endif
    const vec2 r = dist - abs(p - center);
    float d = min(r.x, r.y);
    if (r.x < radius && r.y < radius)
        d = min(radius - length(r - radius), d);
    if (d < 0.0) {
        target = vec4(0.0);
    } else if (d < len) {
        target = line * min(d, 1.0);
    } else {
        const float t = min(d - len, 1.0);
        target = loadTexel(texture0, ivec2(floor(p + offset))) * t + line * min(len, 1.0) * (1.0 - t);
    }
}
