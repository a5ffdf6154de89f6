#version 450
#extension GL_EXT_samplerless_texture_functions : require
// RGB to limited-range YUV (BT.709) per pixel; the read-back packs pairs.
layout(binding = 0) uniform texture2D texture0;
layout(location = 0) out vec4 result;

void main()
{
    vec3 c = clamp(texelFetch(texture0, ivec2(gl_FragCoord.xy), 0).rgb, 0.0, 1.0);
    float y = dot(c, vec3(0.2126, 0.7152, 0.0722));
    result = vec4(y * 219.0 / 255.0 + 16.0 / 255.0, (c.b - y) / 1.8556 * 224.0 / 255.0 + 0.5,
        (c.r - y) / 1.5748 * 224.0 / 255.0 + 0.5, 1.0);
}
