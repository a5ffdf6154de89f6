// The bright pass of image shader 20: w = max(luma - threshold, 0) x ratio; the colour is
// w x texel limited per channel, the alpha w limited to 1.
#include "luma.glsl"

vec4 brightOf(vec4 t, float threshold, float ratio, float limit)
{
    const float w = max(luma(t.rgb) - threshold, 0.0) * ratio;
    return vec4(min(w * t.rgb, vec3(limit)), min(w, 1.0));
}
