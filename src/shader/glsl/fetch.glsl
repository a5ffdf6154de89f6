// Texel loads for pixel shaders: loadTexel (texel.glsl) and the pixel a fragment draws.
#include "texel.glsl"

ivec2 pixelPosition()
{
    return ivec2(gl_FragCoord.xy);
}

// A value of the draw's constants that a loop runs to or a branch is taken on, in a form a
// software device cannot fold into the shader: such a device otherwise compiles the shader
// again with the value folded in every time the constants are bound, once a draw, which costs
// far more than the folding saves. Zero from the pixel's position is that form.
int unfolded(int value)
{
    return value + (int(gl_FragCoord.x) >> 30);
}

float unfolded(float value)
{
    return value + float(int(gl_FragCoord.x) >> 30);
}

#include "luma.glsl"
