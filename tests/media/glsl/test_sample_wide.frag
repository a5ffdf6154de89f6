#version 450
// Sampled from -1 to 2 across the target, so two thirds of it fall outside the texture.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(location = 0) in vec2 TEXCOORD;
layout(location = 0) out vec4 result;

void main()
{
    result = texture(sampler2D(texture0, sampler0), TEXCOORD * 3.0 - 1.0);
}
