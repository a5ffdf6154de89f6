// The luma of a colour (BT.601 weights). Compute shaders include it alone.
#ifndef LUMA_GLSL
#define LUMA_GLSL
float luma(vec3 c)
{
    return dot(c, vec3(0.299, 0.587, 0.114));
}
#endif
