#version 450
// 3D vertex shader 6 (lighting pass): position and normal (the view direction) passed on
// unchanged; reads no constants.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec2 TEXCOORD;
layout(location = 3) in float COLOR;
layout(location = 2) out vec3 outNormal;

void main()
{
    gl_Position = vec4(POSITION, 1.0);
    outNormal = NORMAL;
}
