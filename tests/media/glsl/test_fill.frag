#version 450
// A colour from the constants.
layout(binding = 32) uniform constant0 {
    vec4 color;
};
layout(location = 0) out vec4 result;

void main()
{
    result = color;
}
