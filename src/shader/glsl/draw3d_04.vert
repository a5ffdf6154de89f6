#version 450
#extension GL_GOOGLE_include_directive : require
// 3D vertex shader 4 (COL set 1): position by the projection, the vertex colour
// premultiplied by its own alpha and times alpha.
#include "draw3d_constant.glsl"

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec4 COLOR;
layout(location = 1) out vec4 outColor;

void main()
{
    gl_Position = project(POSITION);
    outColor = vec4(COLOR.rgb * COLOR.a, COLOR.a) * alpha;
}
