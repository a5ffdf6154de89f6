#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 24: composes the image at the pixel over frameBuffer, a copy of the
// target taken before the draw, by blend-mode number; transparent texels are dropped.
#include "fetch.glsl"

#include "blend_mode.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D frameBuffer;
layout(std140, binding = 32) uniform constant0 {
    int blend;
    float alpha;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec4 source = loadTexel(texture0, pixelPosition());
    if (source.a < 0.001)
        discard;
    target = composeBlendMode(blend, source, loadTexel(frameBuffer, pixelPosition()), alpha);
}
