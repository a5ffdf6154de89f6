#version 450
#extension GL_EXT_samplerless_texture_functions : require
// Straight alpha to premultiplied.
layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 result;

void main()
{
    vec4 t = texelFetch(texture0, ivec2(gl_FragCoord.xy), 0);
    result = vec4(t.rgb * t.a, t.a);
}
