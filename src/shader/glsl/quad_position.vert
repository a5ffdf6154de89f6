#version 450
// Screen quad A: positions only, for pixel shaders that read just the pixel position.
layout(location = 0) in vec3 POSITION;

void main()
{
    gl_Position = vec4(POSITION, 1.0);
}
