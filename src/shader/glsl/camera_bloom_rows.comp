#version 450
#extension GL_GOOGLE_include_directive : require
// Where the light bloom's bright pass gives anything, row by row: texel y of the result
// holds the first column of the row whose bright value is not 0 and one past the last (0
// and 0 for a row giving none), so the bright pass and the blurs can keep to that part. One
// thread per row of the frame.
#extension GL_EXT_samplerless_texture_functions : require
#include "bright_pass.glsl"

layout(local_size_x = 64, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rg32f) uniform writeonly image2D dst;
layout(std140, binding = 32) uniform constant0 {
    float threshold;
    float ratio;
    float limit;
};

void main()
{
    const ivec2 size = textureSize(texture0, 0);
    const int y = spreadLine();
    if (y >= size.y)
        return;
    int first = size.x, last = -1;
    for (int x = 0; x < size.x; ++x)
        if (any(notEqual(brightOf(texelFetch(texture0, ivec2(x, y), 0), threshold, ratio, limit), vec4(0.0)))) {
            first = min(first, x);
            last = x;
        }
    imageStore(dst, ivec2(y, 0), last < 0 ? vec4(0.0) : vec4(float(first), float(last + 1), 0.0, 0.0));
}
