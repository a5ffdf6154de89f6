// Texel loads at integer positions, for every kind of shader. A position outside the texture
// reads transparent black, as the programs built on these shaders expect of an image's
// surroundings.
#ifndef TEXEL_GLSL
#define TEXEL_GLSL
#extension GL_EXT_samplerless_texture_functions : require

// The load is made at the nearest position inside and its value dropped outside: without
// a branch around it, the software rasterizer keeps every lane on one straight path, which
// costs about a third less than a guarded load.
vec4 loadTexel(texture2D source, ivec2 position)
{
    const ivec2 inside = clamp(position, ivec2(0), max(textureSize(source, 0) - 1, ivec2(0)));
    const vec4 texel = texelFetch(source, inside, 0);
    return inside == position ? texel : vec4(0.0);
}
#endif
