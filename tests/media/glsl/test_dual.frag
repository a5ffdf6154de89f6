#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Two colour outputs for the dual-source blend states: input 0 first, input 1 second.
layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(location = 0, index = 0) out vec4 first;
layout(location = 0, index = 1) out vec4 second;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    first = texelFetch(texture0, p, 0);
    second = texelFetch(texture1, p, 0);
}
