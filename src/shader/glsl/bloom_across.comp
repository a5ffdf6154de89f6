#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
#extension GL_EXT_shader_image_load_formatted : require
// The across half of the bloom's four halos and their sum, in one walk of each target row.
// Each of texture0 .. texture3 is a light already blurred down (both grow-mode box passes of
// that halo's radius, as the blur does them); along the row it is blurred across the same
// way on running sums (radii range1 and range2, grown by 2 (range1 + range2)), placed with
// its middle on the target's middle (offset: the halo's column and row of target pixel
// (0, 0)), and added in order onto the target, which holds the grown object, with the blend
// that adds colour and lays alpha over (which gives the same in any order). No halo picture
// of the full size in between. Each halo walks only the columns its light can reach, in a
// loop of its own: the software device runs every branch of a shader for every pixel, but a
// loop no further than its longest lane. The rest of the target, the object alone, is not
// touched: the object is copied in beforehand, which costs a software device a copy of the
// bytes rather than a pass of loads and stores.

#include "bloom_rows.glsl"

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(binding = 1) uniform texture2D texture1;
layout(binding = 2) uniform texture2D texture2;
layout(binding = 3) uniform texture2D texture3;
layout(binding = 4) uniform texture2D texture4;
// The target's format left to the image (the working one): its texel type then differs from
// the textures', which a software device may so read as storage images.
layout(binding = 48) uniform image2D dst;

struct Halo {
    ivec2 offset;
    int range1;
    int range2;
    float divide;
};
layout(std140, binding = 32) uniform constant0 {
    ivec4 size;         // target width, height; halo count
    ivec4 haloOffset[4];
    ivec4 haloRange[4]; // range1, range2
    vec4 haloDivide;    // 1 / ((2 range1 + 1)(2 range2 + 1))
};

// One halo's walk along its row: the first pass's sum at x and behind it, and the second's.
struct Walk {
    vec4 first, behind, second;
};

// A texel of the blurred-down light; transparent outside it.
vec4 texelOf(texture2D source, int x, int row, int length)
{
    const vec4 texel = texelFetch(source, ivec2(clamp(x, 0, length - 1), row), 0);
    return x >= 0 && x < length ? texel : vec4(0.0);
}

// Advances the walk to halo column x and returns the halo's pixel there.
vec4 advance(texture2D source, inout Walk walk, int x, int row, int length, int a, int b, float divide)
{
    walk.first += texelOf(source, x, row, length);
    walk.second += walk.first;
    const vec4 value = walk.second * divide;
    walk.behind += texelOf(source, x - b, row, length);
    walk.second -= walk.behind;
    walk.first -= texelOf(source, x - a, row, length);
    walk.behind -= texelOf(source, x - b - a, row, length);
    return value;
}

// The lit rows of the light's columns by groups of kGroupColumns (texture4, one texel a
// group: the first and the last lit row of any of its columns, each as row / 64 and
// row % 64).
const int kGroupColumns = 16;

ivec2 litRows(int group)
{
    return decodeRows(texelFetch(texture4, ivec2(group, 0), 0));
}

// The halo columns of halo row `row` that can hold light: the groups of columns whose walk
// down reached that row (from their first light to their last plus the blur's reach),
// widened across by the blur's reach. The first is above the last when there are none.
ivec2 litColumns(int row, int length, int reach)
{
    ivec2 span = ivec2(length, -1);
    const int groups = textureSize(texture4, 0).x;
    for (int g = 0; g < groups; ++g) {
        const ivec2 rows = litRows(g);
        if (rows.y >= 0 && rows.x <= row && row <= rows.y + reach) {
            span.x = min(span.x, g * kGroupColumns);
            span.y = g * kGroupColumns + kGroupColumns - 1;
        }
    }
    if (span.y >= 0)
        span.y = min(min(span.y, length - 1) + reach, min(length + reach, 16384) - 1);
    return span;
}

// Adds halo h along target row y, walking the halo columns that can hold light; a halo
// wider than the target is cropped, its walk beginning left of the target.
#define ADD_HALO(h)                                                                                 \
    {                                                                                               \
        const ivec2 extent = textureSize(texture##h, 0);                                            \
        const int row = y + haloOffset[h].y, length = extent.x;                                     \
        const int a = 2 * haloRange[h].x, b = 2 * haloRange[h].y;                                   \
        const bool on = h < size.z && row >= 0 && row < extent.y;                                   \
        /* Most rows of a bright light are empty: those are skipped, the others walked only  */     \
        /* where they can be lit. */                                                                \
        const ivec2 span = on ? litColumns(row, length, a + b) : ivec2(0, -1);                      \
        const int end = min(span.y, size.x - 1 + haloOffset[h].x);                                  \
        Walk walk = Walk(vec4(0.0), vec4(0.0), vec4(0.0));                                          \
        for (int column = span.x; column <= end; ++column) {                                        \
            const vec4 halo = advance(texture##h, walk, column, row, length, a, b, haloDivide[h]);  \
            const int x = column - haloOffset[h].x;                                                 \
            if (x >= 0) {                                                                           \
                const vec4 sum = imageLoad(dst, ivec2(x, y));                                       \
                imageStore(dst, ivec2(x, y), vec4(halo.rgb + sum.rgb, halo.a + sum.a * (1.0 - halo.a))); \
            }                                                                                       \
        }                                                                                           \
    }

void main()
{
    const int y = spreadLine();
    if (y >= size.y)
        return;
    ADD_HALO(0)
    ADD_HALO(1)
    ADD_HALO(2)
    ADD_HALO(3)
}
