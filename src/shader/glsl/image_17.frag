#version 450
#extension GL_GOOGLE_include_directive : require
// Image shader 17: average over a run of texels along x. Output pixel n stands for the
// step texels from n x step + offset on, each position kept inside the texture.
#include "fetch.glsl"

layout(binding = 0) uniform texture2D texture0;
layout(std140, binding = 32) uniform constant0 {
    int step;
    int offset;
};
layout(location = 0) out vec4 target;

void main()
{
    const ivec2 position = pixelPosition();
    const ivec2 size = textureSize(texture0, 0);
    // A step beyond the largest side cannot be meant; it is capped so a draw always ends.
    const int count = min(step, 16384);
    if (count < 1) {
        target = vec4(0.0);
        return;
    }
    const int first = position.x * count + offset;
    vec4 sum = vec4(0.0);
    for (int i = 0; i < count; ++i) {
        ivec2 at = position;
        at.x = clamp(first + i, 0, size.x - 1);
        sum += loadTexel(texture0, at);
    }
    target = sum / float(count);
}
