#version 450
#extension GL_GOOGLE_include_directive : require
// ディスプレイスメントマップ, rotation: each corner of the pixel's square turns about the map's
// centre by the angle its map sample gives; the pixel averages where the square went.
#include "displacement.glsl"
void main()
{
    const vec2 P = picturePosition();
    const vec2 q = P + offset;
    vec4 m[4];
    mapSamples(q, m);
    const vec2 corners[4] = vec2[4](vec2(0.0), vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(1.0));
    vec2 lo = vec2(1e30), hi = vec2(-1e30);
    for (int k = 0; k < 4; ++k) {
        const float a = (m[k].r - m[k].a * 0.5) * len.x;
        const vec2 p = q + corners[k];
        const vec2 turned = vec2(p.x * cos(a) - p.y * sin(a), p.x * sin(a) + p.y * cos(a));
        lo = min(lo, turned);
        hi = max(hi, turned);
    }
    lo = lo - q - 0.5;
    hi = hi - q - 0.5;
    target = boxSample(P + (lo + hi) * 0.5, hi - lo);
}
