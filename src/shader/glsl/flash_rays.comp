#version 450
#extension GL_EXT_samplerless_texture_functions : require
// One thread per ray from the centre: texel j of row k holds the sum of the picture along the
// ray at angle k x 2 pi / angles over the distances 0 ... j, each pixel of distance taken as
// the mean of four samples (each at its position truncated toward zero, transparent
// outside). The mean of any stretch of the ray is then the difference of two sums over its
// length, whatever its length. Row `angles` repeats row 0, so that reading between two rays
// wraps around the circle without a branch.
layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
layout(std140, binding = 32) uniform constant0 {
    vec2 center; // in input pixels
    int angles;
};
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rgba32f) uniform writeonly image2D dst;

const float kTurn = 6.28318530718;

// A texel, transparent outside the picture; read without a branch, so every lane of the
// software device keeps to one path.
vec4 loadTexel(ivec2 position)
{
    const ivec2 inside = clamp(position, ivec2(0), max(textureSize(texture0, 0) - 1, ivec2(0)));
    const vec4 texel = texelFetch(texture0, inside, 0);
    return inside == position ? texel : vec4(0.0);
}

void main()
{
    const int row = int(gl_GlobalInvocationID.x);
    const ivec2 size = imageSize(dst);
    if (row >= size.y)
        return;
    const int rays = max(angles, 1);
    const float angle = float(row % rays) * (kTurn / float(rays));
    const vec2 direction = vec2(cos(angle), sin(angle));
    vec4 sum = vec4(0.0);
    imageStore(dst, ivec2(0, row), sum);
    for (int j = 0; j + 1 < size.x; ++j) {
        const float from = float(j);
        vec4 column = vec4(0.0);
        for (int s = 0; s < 4; ++s)
            column += loadTexel(ivec2(center + (from + (float(s) + 0.5) * 0.25) * direction));
        sum += column * 0.25;
        imageStore(dst, ivec2(j + 1, row), sum);
    }
}
