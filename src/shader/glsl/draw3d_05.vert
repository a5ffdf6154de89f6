#version 450
#extension GL_GOOGLE_include_directive : require
// 3D vertex shader 5 (COL set 2): as shader 3, plus the normal turned by normalWorld
// and passed with the shine.
#include "draw3d_constant.glsl"

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec4 COLOR;
layout(location = 1) out vec4 outColor;
layout(location = 2) out vec4 outNormal;

void main()
{
    gl_Position = project(POSITION);
    outColor = vec4(COLOR.rgb * COLOR.a, COLOR.a) * alpha;
    outNormal = vec4((normalWorld * vec4(normalize(NORMAL), 0.0)).xyz, shine);
}
