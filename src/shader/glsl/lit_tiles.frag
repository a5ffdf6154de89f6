#version 450
#extension GL_GOOGLE_include_directive : require
// The tiles of a mostly empty picture that hold anything: one output pixel per 8 x 8 tile
// of texture0, 1 where a pixel of it is not transparent black.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 origin = pixelPosition() * 8;
    bool lit = false;
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i)
            lit = lit || loadTexel(texture0, origin + ivec2(i, j)) != vec4(0.0);
    target = vec4(lit ? 1.0 : 0.0);
}
