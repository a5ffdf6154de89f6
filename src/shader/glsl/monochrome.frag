#version 450
#extension GL_GOOGLE_include_directive : require
// Monochrome: Y, U and V of the (premultiplied) pixel each move towards the colour's, scaled
// by the pixel's alpha, by their own level; keeping luminance leaves Y's level at 0.
#include "fetch.glsl"
#include "yuv.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec4 level;
    vec3 yuv;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec4 pixel = loadTexel(texture0, pixelPosition());
    const vec3 own = toYUV(pixel.rgb);
    target = vec4(fromYUV(own + (yuv * pixel.a - own) * level.xyz), pixel.a);
}
