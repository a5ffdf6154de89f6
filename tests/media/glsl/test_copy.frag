#version 450
#extension GL_EXT_samplerless_texture_functions : require
// The texel at the pixel position.
layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 result;

void main()
{
    result = texelFetch(texture0, ivec2(gl_FragCoord.xy), 0);
}
