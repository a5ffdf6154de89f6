#version 450
#extension GL_GOOGLE_include_directive : require
#extension GL_EXT_samplerless_texture_functions : require
// The rows the bloom's light holds, one thread per column of the light (texture0): the first
// and the last lit row of each column, and of any column of each group of 16. The walk down
// writes the band of all of them, walking each column's own rows and writing the rest of the
// band plain; the walk across goes only where each group can light.

#include "bloom_rows.glsl"

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48) uniform writeonly image2D groupRows;
layout(binding = 49) uniform writeonly image2D columnRows;

shared int groupFirst, groupLast;

void main()
{
    const ivec2 size = textureSize(texture0, 0);
    const int column = spreadLine();
    int firstLight = size.y, last = -1;
    if (column < size.x) {
        for (int y = 0; y < size.y; ++y)
            if (texelFetch(texture0, ivec2(column, y), 0).a > 0.0) {
                firstLight = min(firstLight, y);
                last = y;
            }
        imageStore(columnRows, ivec2(column, 0), encodeRows(firstLight, last));
    }
    if (gl_LocalInvocationIndex == 0) {
        groupFirst = size.y;
        groupLast = -1;
    }
    barrier();
    atomicMin(groupFirst, firstLight);
    atomicMax(groupLast, last);
    barrier();
    if (gl_LocalInvocationIndex == 0)
        imageStore(groupRows, ivec2(spreadGroup(), 0), encodeRows(groupFirst, groupLast));
}
