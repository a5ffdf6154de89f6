#version 450
#extension GL_GOOGLE_include_directive : require
// 3D pixel shader 7 (COL set 2): coloured polygons with depth and a transparent layer, also writing the normal buffers.
#define WITH_NORMALS
#include "draw3d_layer.glsl"

layout(location = 1) in vec4 COLOR;
layout(location = 2) in vec4 NORMAL;

void main()
{
    drawLayered(COLOR, 1.0, NORMAL);
}
