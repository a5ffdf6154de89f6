#version 450
#extension GL_GOOGLE_include_directive : require
// 3D pixel shader 5 (COL set 0): coloured polygons composed over the target by blend
// mode; the colour arrives with the opacity applied.
#include "fetch.glsl"
#include "blend_mode.glsl"
#include "draw3d_constant.glsl"

layout(binding = 1) uniform texture2D frameBuffer;
layout(location = 1) in vec4 COLOR;
layout(location = 0) out vec4 target;

void main()
{
    if (blend == 0) {
        target = COLOR;
        return;
    }
    if (COLOR.a < 0.001)
        discard;
    target = composeBlendMode(blend, COLOR, loadTexel(frameBuffer, pixelPosition()), 1.0);
}
