// What the blur's line walks share: one thread per line (a row for AXIS 0, a column for
// AXIS 1) reading texture0 and writing dst. Included after the constants, which name the
// target's width and height, and after GL_EXT_samplerless_texture_functions is required.
// Invocation n of group g takes line g' x LINES + n, g' the group's spread place
// (group_spread.glsl).

layout(local_size_x = LINES, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rgba16f) uniform writeonly image2D dst;

#if AXIS == 0
const ivec2 kStep = ivec2(1, 0);
#else
const ivec2 kStep = ivec2(0, 1);
#endif

// This thread's line: its first pixel, the target pixels along it and the input's length
// along it; false past the last line.
bool lineOfThread(out ivec2 start, out int count, out int length)
{
    const ivec2 size = textureSize(texture0, 0);
    const int line = spreadLine();
#if AXIS == 0
    start = ivec2(0, line);
    count = min(width, 16384);
    length = size.x;
    return line < min(height, 16384);
#else
    start = ivec2(line, 0);
    count = min(height, 16384);
    length = size.y;
    return line < min(width, 16384);
#endif
}
