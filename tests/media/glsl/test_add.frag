#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The sum of two inputs.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(location = 0) out vec4 result;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    result = texelFetch(texture0, p, 0) + texelFetch(texture1, p, 0);
}
