#version 450
#extension GL_GOOGLE_include_directive : require
// ディスプレイスメントマップ, move and zoom: the map's red and green less half its alpha move
// the pixel's source by len (times the distance from the map's centre when zooming).
#include "displacement.glsl"
void main()
{
    const vec2 P = picturePosition();
    const vec2 q = P + offset;
    vec4 m[4];
    mapSamples(q, m);
    vec2 lowest = vec2(1e30), highest = vec2(-1e30);
    for (int k = 0; k < 4; ++k) {
        const vec2 value = m[k].rg - m[k].a * 0.5;
        lowest = min(lowest, value);
        highest = max(highest, value);
    }
    vec2 lo = lowest * len, hi = highest * len;
    if (type == 1) {
        lo *= q;
        hi *= q;
    }
    target = boxSample(P + (lo + hi) * 0.5, hi - lo);
}
