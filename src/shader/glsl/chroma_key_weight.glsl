// The chroma key's keep weight of a pixel (key_weights.glsl), by the key's measures keyS,
// lenH, lenS, hueX and hueY, which the including file's constants declare.
#include "yuv.glsl"
#include "chroma_distance.glsl"

// The chroma is measured premultiplied: its hue is the straight colour's, and only its
// saturation needs dividing by the alpha.
float keepWeight(vec4 pixel)
{
    const vec2 uv = toYUV(pixel.rgb).yz;
    const float s = length(uv) / max(pixel.a, 0.001);
    return pixel.a < 0.001 ? 0.0 : chromaMeasures(hueDistance(uv, vec2(hueX, hueY)), s, keyS, lenH, lenS).y;
}
