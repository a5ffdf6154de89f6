#version 450
#extension GL_GOOGLE_include_directive : require
// 3D vertex shader 2 (UV set 2): as shader 0, plus the normal turned by normalWorld
// and passed with the shine.
#include "draw3d_constant.glsl"

layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec2 TEXUV;
layout(location = 3) in float COLOR;
layout(location = 0) out vec2 outTexcoord;
layout(location = 1) out float outColor;
layout(location = 2) out vec4 outNormal;

void main()
{
    gl_Position = project(POSITION);
    outTexcoord = TEXUV;
    outColor = COLOR * alpha;
    outNormal = vec4((normalWorld * vec4(normalize(NORMAL), 0.0)).xyz, shine);
}
