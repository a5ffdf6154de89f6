#version 450
#extension GL_GOOGLE_include_directive : require
// 3D vertex shader 1 (UV set 1): position by the projection, texture coordinates
// passed on, the vertex opacity times alpha.
#include "draw3d_constant.glsl"

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec2 TEXUV;
layout(location = 2) in float COLOR;
layout(location = 0) out vec2 outTexcoord;
layout(location = 1) out float outColor;

void main()
{
    gl_Position = project(POSITION);
    outTexcoord = TEXUV;
    outColor = COLOR * alpha;
}
