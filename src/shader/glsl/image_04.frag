#version 450
// Image shader 4: fills with opaque white.
layout(location = 0) out vec4 target;

void main()
{
    // Read so that the pixel position stays among the inputs: it decides how the shader is drawn.
    const vec4 position = gl_FragCoord;
    target = vec4(1.0);
}
