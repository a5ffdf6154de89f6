#version 450
#extension GL_GOOGLE_include_directive : require
// 3D pixel shader 6 (COL set 1): coloured polygons with depth and a transparent layer.
#include "draw3d_layer.glsl"

layout(location = 1) in vec4 COLOR;

void main()
{
    drawLayered(COLOR, 1.0, vec4(0.0));
}
