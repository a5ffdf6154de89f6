// Full-range YUV of straight colour with the analogue weights, and back. The two
// directions use rounded weights, so a round trip is near, not exact.
#ifndef YUV_GLSL
#define YUV_GLSL
vec3 toYUV(vec3 c)
{
    return vec3(dot(c, vec3(0.299, 0.587, 0.114)), dot(c, vec3(-0.169, -0.331, 0.5)),
        dot(c, vec3(0.5, -0.419, -0.081)));
}

vec3 fromYUV(vec3 yuv)
{
    return vec3(yuv.x + 1.402 * yuv.z, yuv.x - 0.344 * yuv.y - 0.714 * yuv.z, yuv.x + 1.772 * yuv.y);
}
#endif
