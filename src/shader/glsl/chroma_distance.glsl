// How far a straight colour's chroma (U, V) lies from the chroma key's: x, the colour
// distance the corrections use, and w, the keep weight (0 inside the hue and saturation
// range, rising steeply outside it). hueDirection is (cos, sin) of the key's hue, keyS its
// saturation (never below 0.001), lenH and lenS the ranges.
#ifndef CHROMA_DISTANCE_GLSL
#define CHROMA_DISTANCE_GLSL
#include "atan_ratio.glsl"
const float kPi = 3.14159265358979;

// The angle between the chroma's hue and the key's over pi (0 to 1): the chroma turned back
// by the key's hue, its angle from the axis taken by atanOfRatio and folded out. A grey
// chroma has no hue: it counts as hue 0. The chroma may be premultiplied, which leaves its
// angle as it is.
float hueDistance(vec2 uv, vec2 hueDirection)
{
    const vec2 d = uv == vec2(0.0) ? vec2(1.0, 0.0) : uv;
    const float along = dot(d, hueDirection);
    const float across = abs(d.y * hueDirection.x - d.x * hueDirection.y);
    float angle = atanOfRatio(min(across, abs(along)) / max(across, abs(along)));
    angle = across > abs(along) ? 0.5 * kPi - angle : angle;
    angle = along < 0.0 ? kPi - angle : angle;
    return angle / kPi;
}

// (x, w) from the hue distance dh and the saturation s.
vec2 chromaMeasures(float dh, float s, float keyS, float lenH, float lenS)
{
    const float outside = max(dh - lenH, 0.0);
    return vec2(max(abs(keyS - s) / keyS, 8.0 * outside), min(8.0 * (outside + max(abs(s - keyS) - lenS, 0.0)), 1.0));
}

vec2 chromaDistance(vec2 uv, vec2 hueDirection, float keyS, float lenH, float lenS)
{
    return chromaMeasures(hueDistance(uv, hueDirection), length(uv), keyS, lenH, lenS);
}
#endif
