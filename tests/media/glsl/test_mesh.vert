#version 450
// Coloured vertices in clip space.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec4 COLOR;
layout(location = 0) out vec4 outColor;

void main()
{
    gl_Position = vec4(POSITION, 1.0);
    outColor = COLOR;
}
