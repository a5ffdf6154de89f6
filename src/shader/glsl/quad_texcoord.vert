#version 450
// Screen quad B: positions and texture coordinates (28-byte vertices; alpha and the
// reserved float are not read).
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec2 TEXCOORD;
layout(location = 0) out vec2 outTexcoord;

void main()
{
    gl_Position = vec4(POSITION, 1.0);
    outTexcoord = TEXCOORD;
}
