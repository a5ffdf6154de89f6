#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 25: composes the image read at the pixel plus the offset over frameBuffer, a copy of the
// target taken before the draw, by blend-mode number; transparent texels are dropped.
#include "fetch.glsl"

#include "blend_mode.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D frameBuffer;
layout(std140, binding = 32) uniform constant0 {
    int blend;
    float alpha;
    ivec2 offset;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec4 source = loadTexel(texture0, pixelPosition() + offset);
    if (source.a < 0.001)
        discard;
    target = composeBlendMode(blend, source, loadTexel(frameBuffer, pixelPosition()), alpha);
}
