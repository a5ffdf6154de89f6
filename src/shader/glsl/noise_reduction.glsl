// Noise reduction as a compute pass (RANGE, the square's radius, defined by the including
// file): each colour channel moves towards its neighbours in the square by the differences
// that are small: |d| counts fully up to limit, falls to 0 at 2 limit, and never beyond
// either pixel's alpha. Nearly transparent pixels are copied; outside the picture is
// transparent.
//
// Each invocation walks a column of ROWS pixels with the square held in registers: a step
// down drops its top row and loads one new row, so a pixel costs 2 RANGE + 1 loads in place
// of the whole square's. The target is written without a declared format, which leaves the
// texture's reads free to take the device's storage-read form.
#extension GL_EXT_samplerless_texture_functions : require

#define COLUMNS 64
#define ROWS 32

layout(local_size_x = COLUMNS, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48) uniform writeonly image2D dst;
layout(std140, binding = 32) uniform constant0 {
    int range;
    float level;
    float limit;
};

const int kSide = 2 * RANGE + 1;

// The texel at p, transparent outside: loaded at the nearest position inside and dropped
// there, which keeps every lane on one path.
vec4 texelAt(ivec2 p, ivec2 size)
{
    const ivec2 inside = clamp(p, ivec2(0), max(size - 1, ivec2(0)));
    const vec4 texel = texelFetch(texture0, inside, 0);
    return inside == p ? texel : vec4(0.0);
}

void main()
{
    const ivec2 size = textureSize(texture0, 0);
    // Groups cover blocks of COLUMNS x ROWS pixels, row by row of blocks.
    const int blocksAcross = (size.x + COLUMNS - 1) / COLUMNS;
    const int block = int(spreadGroup());
    const int x = (block % blocksAcross) * COLUMNS + int(gl_LocalInvocationID.x);
    const int top = (block / blocksAcross) * ROWS;
    if (x >= size.x || top >= size.y)
        return;
    // window[j][i] holds the texel at (x + i - RANGE, y + j - RANGE) for the row y in hand;
    // before the first step its rows 1 ... 2 RANGE hold the rows above the first pixel's bottom.
    vec4 window[kSide][kSide];
    for (int j = 1; j < kSide; ++j)
        for (int i = 0; i < kSide; ++i)
            window[j][i] = texelAt(ivec2(x + i - RANGE, top + j - 1 - RANGE), size);
    const int rows = min(ROWS, size.y - top);
    for (int k = 0; k < rows; ++k) {
        const int y = top + k;
        for (int j = 0; j + 1 < kSide; ++j)
            window[j] = window[j + 1];
        for (int i = 0; i < kSide; ++i)
            window[kSide - 1][i] = texelAt(ivec2(x + i - RANGE, y + RANGE), size);
        const vec4 c = window[RANGE][RANGE];
        // d moves the sum by d itself kept within ± the least of 2 limit - |d| and the two
        // alphas (0 at least): up to limit that bound is at least |d|, beyond it it is the
        // falling part, so this is |d|, its fall and its sign taken apart, in fewer steps.
        const float twice = 2.0 * limit;
        vec3 sum = vec3(0.0);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                const vec4 n = window[j][i];
                const vec3 d = n.rgb - c.rgb;
                const vec3 bound = max(min(twice - abs(d), vec3(min(c.a, n.a))), vec3(0.0));
                sum += min(max(d, -bound), bound);
            }
        imageStore(dst, ivec2(x, y), c.a < 0.001 ? c : vec4(c.rgb + sum * level, c.a));
    }
}
