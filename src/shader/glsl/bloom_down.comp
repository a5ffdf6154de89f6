#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The down half of the bloom's four halos, one thread per column of the light (texture0,
// worked out once beforehand: each halo reads every texel four times): each halo's target
// column gets both grow-mode box passes of its radii on running sums, as the blur does
// them. The light of a bright threshold is mostly empty: the walk covers only the rows from
// the column's first light to its last plus the reach of the blur, and leaves the rest of
// the (clear) targets untouched. Those rows are kept by groups of columns for the walk
// across.

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
layout(binding = 0) uniform texture2D texture0;
// The targets' format left to the images (the working one): their texel type then differs
// from the texture's, which a software device may so read as a storage image.
layout(binding = 48) uniform writeonly image2D dst0;
layout(binding = 49) uniform writeonly image2D dst1;
layout(binding = 50) uniform writeonly image2D dst2;
layout(binding = 51) uniform writeonly image2D dst3;
// Per group of 16 columns: the first and the last lit row of any of them (each as row / 64
// and row % 64, which half floats hold exactly), for the walk across.
layout(binding = 52) uniform writeonly image2D litRows;

shared int groupFirst, groupLast;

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
        const int end = min(last + a + b, min(haloRange[h].z, 16384) - 1);                         \
        vec4 first = vec4(0.0), behind = vec4(0.0), second = vec4(0.0);                              \
        for (int y = firstLight; y <= end; ++y) {                                                    \
            first += lightAt(column, y, height);                                                    \
            second += first;                                                                         \
            imageStore(dst##h, ivec2(column, y), second * haloDivide[h]);                           \
            behind += lightAt(column, y - b, height);                                               \
            second -= behind;                                                                        \
            first -= lightAt(column, y - a, height);                                                \
            behind -= lightAt(column, y - b - a, height);                                           \
        }                                                                                            \
    }

void main()
{
    const ivec2 size = textureSize(texture0, 0);
    const int column = int(gl_GlobalInvocationID.x);
    const int height = size.y;
    int firstLight = height, last = -1;
    if (column < size.x)
        for (int y = 0; y < height; ++y)
            if (texelFetch(texture0, ivec2(column, y), 0).a > 0.0) {
                firstLight = min(firstLight, y);
                last = y;
            }
    if (gl_LocalInvocationIndex == 0) {
        groupFirst = height;
        groupLast = -1;
    }
    barrier();
    atomicMin(groupFirst, firstLight);
    atomicMax(groupLast, last);
    barrier();
    if (gl_LocalInvocationIndex == 0)
        imageStore(litRows, ivec2(gl_WorkGroupID.x, 0),
            vec4(groupFirst >> 6, groupFirst & 63, groupLast >> 6, groupLast & 63));
    if (last < 0)
        return;
    WALK(0)
    WALK(1)
    WALK(2)
    WALK(3)
}
