#version 450
#extension GL_GOOGLE_include_directive : require
// The end of the glow in one pass: the light (texture0) blurred once by a box of radius
// range on each axis, growing by range on every side (target pixel (x, y) averages the
// light over x - 2 range ... x, y - 2 range ... y, transparent outside), and unless
// lightOnly the object (texture1, placed at objectOffset) added with the blend that adds
// colour and joins alpha. For small radii, where two box passes and an addition would
// cost three passes over the whole picture.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(std140, binding = 32) uniform constant0 {
    ivec2 objectOffset;
    int range;
    int lightOnly;
};
layout(location = 0) out vec4 target;
// The radius in the low byte, and 0x100 when the object is left out: the loops' lengths
// known, the software rasterizer unrolls them. 0 takes both from the constants.
layout(constant_id = 0) const uint kFinish = 0u;

void main()
{
    const ivec2 position = pixelPosition();
    // Radii above the one this pass is drawn for are not meant; capped so a draw always ends.
    const int r = kFinish != 0u ? int(kFinish & 0xffu) : clamp(range, 0, 8);
    vec4 sum = vec4(0.0);
    for (int j = -2 * r; j <= 0; ++j)
        for (int i = -2 * r; i <= 0; ++i)
            sum += loadTexel(texture0, position + ivec2(i, j));
    const float side = float(2 * r + 1);
    const vec4 light = sum / (side * side);
    if (kFinish != 0u ? (kFinish & 0x100u) != 0u : lightOnly != 0) {
        target = light;
        return;
    }
    const vec4 object = loadTexel(texture1, position + objectOffset);
    target = vec4(object.rgb + light.rgb, object.a * (1.0 - light.a) + light.a);
}
