#version 450
// Sampled at the texture coordinates.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(location = 0) in vec2 TEXCOORD;
layout(location = 0) out vec4 result;

void main()
{
    result = texture(sampler2D(texture0, sampler0), TEXCOORD);
}
