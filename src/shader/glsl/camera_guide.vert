#version 450
// The camera's guide lines: the band's corners come in clip units already divided, with
// the band coordinates beside them. The inputs are laid out as the lighting strip's.
layout(location = 0) in vec3 POSITION;
layout(location = 1) in vec3 NORMAL;
layout(location = 2) in vec2 TEXCOORD;
layout(location = 3) in float COLOR;
layout(location = 0) out vec2 band;

void main()
{
    gl_Position = vec4(POSITION, 1.0);
    band = TEXCOORD;
}
