#version 450
#extension GL_GOOGLE_include_directive : require
// 波紋: ripples spreading from the centre. A pixel w pixels behind the wave front lies in
// ripple k (counted from the front); it shows the picture from nearer the centre by a
// cosine bump of the ripple, limited to the ripples that exist, with silent gaps and an
// optional growth or fading over the first ripples.
#include "fetch.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(binding = 16) uniform sampler sampler0;
layout(std140, binding = 32) uniform constant0 {
    vec2 center;
    vec2 multiply;
    float offset;
    int rippleNum;
    int interval;
    int amplifier;
};
layout(location = 0) out vec4 target;
void main()
{
    const vec2 P = gl_FragCoord.xy;
    const vec2 d = P - center;
    const float r = length(d);
    const vec4 unchanged = loadTexel(texture0, pixelPosition());
    if (r <= 0.0) {
        target = unchanged;
        return;
    }
    const float wave = (offset - r) * multiply.x;
    const int k = int(trunc(wave)) - (wave < 0.0 ? 1 : 0);
    if (rippleNum > 0 && (k < 0 || k >= rippleNum)) {
        target = unchanged;
        return;
    }
    if (interval > 0) {
        const float fk = float(k), fi = float(interval);
        if (fk - fi * trunc(fk / fi) != 0.0) {
            target = unchanged;
            return;
        }
    }
    float s = (cos(6.2831855 * (wave - float(k))) - 1.0) * multiply.y / r;
    if (amplifier > 0 && k < amplifier)
        s *= float(k) / float(amplifier);
    else if (amplifier < 0)
        s = k < -amplifier ? -s * (1.0 - float(k) / float(-amplifier)) : 0.0;
    target = textureLod(sampler2D(texture0, sampler0), (P + d * s) / vec2(textureSize(texture0, 0)), 0.0);
}
