#version 450
#extension GL_GOOGLE_include_directive : require
// Marks every tile next to a lit one (texture0, one pixel a tile) as lit too.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 target;

void main()
{
    float lit = 0.0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            lit = max(lit, loadTexel(texture0, pixelPosition() + ivec2(i, j)).a);
    target = vec4(lit);
}
