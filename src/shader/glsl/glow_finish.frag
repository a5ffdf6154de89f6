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
// One texel per 8 x 8 tile of the light, its alpha not zero where the tile or one next to
// it may hold light.
layout(binding = 2) uniform texture2D litTiles;
layout(std140, binding = 32) uniform constant0 {
    ivec2 objectOffset;
    int range;
    int lightOnly;
};
layout(location = 0) out vec4 target;
// The radius in the low byte, 0x100 when the object is left out and 0x200 when the light's
// tiles are not mapped (every tile may be lit): what is not drawn compiles away. 0 takes all
// from the constants.
layout(constant_id = 0) const uint kFinish = 0u;

void main()
{
    const ivec2 position = pixelPosition();
    // Radii above the one this pass is drawn for are not meant; capped so a draw always ends.
    const int r = kFinish != 0u ? int(kFinish & 0xffu) : clamp(range, 0, 3);
    // Most of the light is empty: the box is summed only where the tile of the pixel (the
    // map grown by a tile, so it covers the box reaching back into the tiles before) may be
    // lit. One loop over the box's texels, not a branch: the software rasterizer runs both
    // sides of a branch for every pixel, but a loop only as far as its longest lane, so a
    // dark block reads one texel instead of the whole box.
    const ivec2 tile = min(position >> 3, textureSize(litTiles, 0) - 1);
    const bool lit = (kFinish & 0x200u) != 0u || texelFetch(litTiles, tile, 0).a > 0.0;
    const int side = 2 * r + 1;
    const int texels = lit ? side * side : 0;
    vec4 sum = vec4(0.0);
    for (int k = 0; k < texels; ++k)
        sum += loadTexel(texture0, position - ivec2(k % side, k / side));
    const vec4 light = sum / float(side * side);
    if (kFinish != 0u ? (kFinish & 0x100u) != 0u : lightOnly != 0) {
        target = light;
        return;
    }
    const vec4 object = loadTexel(texture1, position + objectOffset);
    target = vec4(object.rgb + light.rgb, object.a * (1.0 - light.a) + light.a);
}
