// The chroma key's keep weight of a pixel (key_weights.glsl).
#include "yuv.glsl"
#include "chroma_distance.glsl"
#include "chroma_key_constants.glsl"

float keepWeight(vec4 pixel)
{
    const vec2 uv = toYUV(pixel.rgb / max(pixel.a, 0.001)).yz;
    return pixel.a < 0.001 ? 0.0 : chromaDistance(uv, keyH, keyS, lenH, lenS).y;
}
