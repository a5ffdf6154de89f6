// Texel loads at integer positions. A position outside the texture reads transparent
// black, as the programs built on these shaders expect of an image's surroundings.
#extension GL_EXT_samplerless_texture_functions : require

vec4 loadTexel(texture2D source, ivec2 position)
{
    const ivec2 size = textureSize(source, 0);
    if (any(lessThan(position, ivec2(0))) || any(greaterThanEqual(position, size)))
        return vec4(0.0);
    return texelFetch(source, position, 0);
}

ivec2 pixelPosition()
{
    return ivec2(gl_FragCoord.xy);
}

float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}
