#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The down half of the bloom's four halos, one thread per column of the light (texture0,
// worked out once beforehand: each halo reads every texel four times): each halo's target
// column gets both grow-mode box passes of its radii on running sums, as the blur does
// them. The light of a bright threshold is mostly empty: each column walks only from its own
// first light to its last plus the reach of the blur (texture2: the lit rows of each
// column). The targets are not cleared: every column writes the whole band of rows from the
// first light of any column to the last plus the reach (texture1: the lit rows by groups of
// 16 columns), the rows it does not walk plain, and the walk across reads no row outside it.

#include "bloom_rows.glsl"

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
// The targets' format left to the images (the working one): their texel type then differs
// from the texture's, which a software device may so read as a storage image.
layout(binding = 48) uniform writeonly image2D dst0;
layout(binding = 49) uniform writeonly image2D dst1;
layout(binding = 50) uniform writeonly image2D dst2;
layout(binding = 51) uniform writeonly image2D dst3;
layout(binding = 1) uniform texture2D texture1;
layout(binding = 2) uniform texture2D texture2;

layout(std140, binding = 32) uniform constant0 {
    ivec4 haloCount;
    ivec4 haloRange[4]; // range1, range2, target height
    vec4 haloDivide;    // 1 / ((2 range1 + 1)(2 range2 + 1))
};

// The light at row y of this column; transparent outside it.
vec4 lightAt(int column, int y, int height)
{
    const vec4 texel = texelFetch(texture0, ivec2(column, clamp(y, 0, height - 1)), 0);
    return y >= 0 && y < height ? texel : vec4(0.0);
}

#define WALK(h)                                                                                      \
    if (h < haloCount.x) {                                                                           \
        const int a = 2 * haloRange[h].x, b = 2 * haloRange[h].y;                                   \
        const int bottom = min(haloRange[h].z, 16384) - 1;                                          \
        const int bandEnd = min(band.y + a + b, bottom);                                            \
        const int walkFirst = own.y < 0 ? bandEnd + 1 : own.x;                                      \
        const int end = own.y < 0 ? bandEnd : min(own.y + a + b, bottom);                           \
        for (int y = band.x; y < walkFirst; ++y)                                                     \
            imageStore(dst##h, ivec2(column, y), vec4(0.0));                                         \
        vec4 first = vec4(0.0), behind = vec4(0.0), second = vec4(0.0);                              \
        for (int y = walkFirst; y <= end; ++y) {                                                     \
            first += lightAt(column, y, height);                                                    \
            second += first;                                                                         \
            imageStore(dst##h, ivec2(column, y), second * haloDivide[h]);                           \
            behind += lightAt(column, y - b, height);                                               \
            second -= behind;                                                                        \
            first -= lightAt(column, y - a, height);                                                \
            behind -= lightAt(column, y - b - a, height);                                           \
        }                                                                                            \
        for (int y = end + 1; y <= bandEnd; ++y)                                                     \
            imageStore(dst##h, ivec2(column, y), vec4(0.0));                                         \
    }

void main()
{
    const ivec2 size = textureSize(texture0, 0);
    const int column = spreadLine();
    const int height = size.y;
    // The band every column writes, and this column's own lit rows.
    ivec2 band = ivec2(height, -1);
    const int groups = textureSize(texture1, 0).x;
    for (int g = 0; g < groups; ++g) {
        const ivec2 lit = decodeRows(texelFetch(texture1, ivec2(g, 0), 0));
        if (lit.y >= 0)
            band = ivec2(min(band.x, lit.x), max(band.y, lit.y));
    }
    if (column >= size.x || band.y < 0)
        return;
    const ivec2 own = decodeRows(texelFetch(texture2, ivec2(column, 0), 0));
    WALK(0)
    WALK(1)
    WALK(2)
    WALK(3)
}
