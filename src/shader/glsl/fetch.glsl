// Texel loads for pixel shaders: loadTexel (texel.glsl) and the pixel a fragment draws.
#include "texel.glsl"

ivec2 pixelPosition()
{
    return ivec2(gl_FragCoord.xy);
}

#include "luma.glsl"
