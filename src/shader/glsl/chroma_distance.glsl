// How far a straight colour's chroma (U, V) lies from the chroma key's: x, the colour
// distance the corrections use, and w, the keep weight (0 inside the hue and saturation
// range, rising steeply outside it). keyH is the key's hue over pi, keyS its saturation
// (never below 0.001), lenH and lenS the ranges.
const float kPi = 3.14159265358979;

vec2 chromaDistance(vec2 uv, float keyH, float keyS, float lenH, float lenS)
{
    // A grey pixel has no hue: it counts as hue 0, as the key colour does.
    const float h = uv == vec2(0.0) ? 0.0 : atan(uv.y, uv.x) / kPi;
    float dh = abs(h - keyH);
    if (dh >= 1.0)
        dh = 2.0 - dh;
    const float s = length(uv);
    const float outside = max(dh - lenH, 0.0);
    return vec2(max(abs(keyS - s) / keyS, 8.0 * outside), min(8.0 * (outside + max(abs(s - keyS) - lenS, 0.0)), 1.0));
}
