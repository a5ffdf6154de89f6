#version 450
// The colour from the constants past the first column; the first column keeps what it held.
layout(binding = 32) uniform constant0 {
    vec4 color;
};
layout(location = 0) out vec4 result;

void main()
{
    if (gl_FragCoord.x < 1.0)
        discard;
    result = color;
}
