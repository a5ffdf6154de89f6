#version 450
#extension GL_GOOGLE_include_directive : require
// The picture along rays: column j holds the mean of the texels over the distances j ... j + 1
// from the centre (four samples, each at its position truncated toward zero, transparent
// outside), row k the ray at angle k x 2 pi / angles. The mean, rather than one sample,
// puts an edge that crosses the column near its place within it.
#include "fetch.glsl"
#include "radial_rays.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const float angle = floor(gl_FragCoord.y) * (kTurn / float(max(angles, 1)));
    const vec2 direction = vec2(cos(angle), sin(angle));
    const float from = floor(gl_FragCoord.x);
    // Most rays leave the picture well before the longest one: past that (and before a ray
    // from outside enters it) the four reads would all fall outside. Near the centre the
    // walk along the rays reads nothing (its pixels are summed sample by sample). The picture reaches from
    // -1 to its extent, as positions are truncated toward zero; a pixel's margin keeps
    // rounding on the safe side.
    const vec2 along = mix(direction, vec2(1.0e-6), lessThan(abs(direction), vec2(1.0e-6)));
    const vec2 a = (vec2(-2.0) - center) / along, b = (extent + 1.0 - center) / along;
    const vec2 near = min(a, b), far = max(a, b);
    if (from + 1.0 < max(near.x, near.y) || from > min(far.x, far.y) || from < unread) {
        target = vec4(0.0);
        return;
    }
    vec4 sum = vec4(0.0);
    for (int s = 0; s < 4; ++s)
        sum += loadTexel(texture0, ivec2(center + (from + (float(s) + 0.5) * 0.25) * direction));
    target = sum * 0.25;
}
