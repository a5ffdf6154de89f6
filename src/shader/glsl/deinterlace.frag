#version 450
#extension GL_GOOGLE_include_directive : require
// Deinterlace, rows clamped into the picture: type 0 keeps the even rows and rebuilds the
// odd ones as the mean of their neighbours, type 1 the other way round, type 2 blends
// every row with its neighbours (2 P(y) + P(y - 1) + P(y + 1)) / 4.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int type;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 p = pixelPosition();
    const int last = textureSize(texture0, 0).y - 1;
    const vec4 here = loadTexel(texture0, p);
    const vec4 above = loadTexel(texture0, ivec2(p.x, clamp(p.y - 1, 0, last)));
    const vec4 below = loadTexel(texture0, ivec2(p.x, clamp(p.y + 1, 0, last)));
    if (type == 2)
        target = (2.0 * here + above + below) * 0.25;
    else if ((p.y & 1) == (type == 1 ? 0 : 1))
        target = (above + below) * 0.5;
    else
        target = here;
}
