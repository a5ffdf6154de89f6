// The chroma key's keep weight of a pixel (key_weights.glsl).
#include "yuv.glsl"
#include "chroma_distance.glsl"
#include "chroma_key_constants.glsl"

// The chroma is measured premultiplied: its hue is the straight colour's, and only its
// saturation needs dividing by the alpha.
float keepWeight(vec4 pixel)
{
    const vec2 uv = toYUV(pixel.rgb).yz;
    const float s = length(uv) / max(pixel.a, 0.001);
    return pixel.a < 0.001 ? 0.0 : chromaMeasures(hueDistance(uv, vec2(hueX, hueY)), s, keyS, lenH, lenS).y;
}
