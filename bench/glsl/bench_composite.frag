#version 450
#extension GL_EXT_samplerless_texture_functions : require
// A screen composite of an image over a copy of the target: S + D x (Sa - S).
layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D frameBuffer;
layout(location = 0) out vec4 result;

void main()
{
    ivec2 p = ivec2(gl_FragCoord.xy);
    vec4 s = texelFetch(texture0, p, 0);
    vec4 d = texelFetch(frameBuffer, p, 0);
    result = vec4(s.rgb + d.rgb * (s.a - s.rgb), s.a);
}
