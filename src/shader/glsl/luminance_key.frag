#version 450
#extension GL_GOOGLE_include_directive : require
// Luminance key: the pixel scaled by a factor of its straight luminance Y against the
// reference (offset) and the range, by mode: 0 keeps the bright, 1 the dark, 2 and 3 the
// near (soft, hard), 4 and 5 the distant (soft, hard). A range of 0 gives the limit of each
// soft formula, a hard step, instead of dividing by zero. The mode is the pass's pixel
// constant, so only its own formula is compiled.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(constant_id = 0) const int kType = 0;
layout(std140, binding = 32) uniform constant0 {
    int type;
    float offset;
    float range;
};
layout(location = 0) out vec4 target;

// d / range, or its limit for a range of 0 (0 stays 0).
float ratio(float d)
{
    return range > 0.0 ? d / range : (d > 0.0 ? 1e30 : (d < 0.0 ? -1e30 : 0.0));
}

void main()
{
    const vec4 pixel = loadTexel(texture0, pixelPosition());
    if (pixel.a < 0.001) {
        target = pixel;
        return;
    }
    const float d = luma(pixel.rgb / pixel.a) - offset;
    float k = 0.0;
    switch (kType) {
    case 0: k = ratio(d) + 1.0; break;
    case 1: k = ratio(-d) + 1.0; break;
    case 2: k = 1.0 - ratio(abs(d)); break;
    case 3: k = abs(d) <= range ? 1.0 : 0.0; break;
    case 4: k = ratio(abs(d)); break;
    case 5: k = abs(d) >= range ? 1.0 : 0.0; break;
    default: k = 0.0; break;
    }
    target = pixel * clamp(k, 0.0, 1.0);
}
