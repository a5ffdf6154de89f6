#version 450
#extension GL_GOOGLE_include_directive : require
// Colour key mask: 0 where the straight colour's Y, U and V all lie within len of the key's,
// 1 elsewhere (and 0 for nearly transparent pixels). Drawn into a one-channel weight
// buffer, which takes the red output.
#include "fetch.glsl"
#include "yuv.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    vec3 key;
    int range;
    vec3 len;
    float divie;
};
layout(location = 0) out vec4 target;

void main()
{
    const vec4 pixel = loadTexel(texture0, pixelPosition());
    float m = 0.0;
    if (pixel.a >= 0.001) {
        const bvec3 outside = greaterThanEqual(abs(toYUV(pixel.rgb / pixel.a) - key), len);
        m = any(outside) ? 1.0 : 0.0;
    }
    target = vec4(m);
}
