#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 3: fills with the colour.
#include "fetch.glsl"

layout(std140, binding = 32) uniform constant0 {
    vec4 color;
};
layout(location = 0) out vec4 target;

void main()
{
    // Read so that the pixel position stays among the inputs: it decides how the shader is drawn.
    const vec4 position = gl_FragCoord;
    target = color;
}
