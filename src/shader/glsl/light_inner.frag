#version 450
#extension GL_GOOGLE_include_directive : require
// The light inside alone, drawn into the object: its colour gains the light times its alpha
// (the blend multiplies by the destination's alpha).
#include "light_compose.glsl"

layout(location = 0) out vec4 target;

void main()
{
    const ivec2 boxSize = textureSize(texture0, 0);
    const int r = clamp(range, 0, 16384);
    target = vec4(innerLight(pixelPosition(), boxSize.x - 2 * r), 0.0);
}
