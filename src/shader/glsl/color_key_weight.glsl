// The colour key's mask of a pixel (key_weights.glsl): 0 where the straight colour's Y, U
// and V all lie within len of the key's, 1 elsewhere, and 0 for nearly transparent pixels.
#include "yuv.glsl"

layout(std140, binding = 32) uniform constant0 {
    vec3 key;
    int range;
    vec3 len;
    float divie;
};

float keepWeight(vec4 pixel)
{
    const bvec3 outside = greaterThanEqual(abs(toYUV(pixel.rgb / max(pixel.a, 0.001)) - key), len);
    return pixel.a >= 0.001 && any(outside) ? 1.0 : 0.0;
}
