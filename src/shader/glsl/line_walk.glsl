// What the blur's line walks share: one thread per line (a row for AXIS 0, a column for
// AXIS 1) reading texture0 and writing dst. Included after the constants, which name the
// target's width and height, and after GL_EXT_samplerless_texture_functions is required.
// Invocation n of group (g, s) takes line g x LINES + n, and of it the s-th of as many
// equal stretches as there are groups along y (one for a walk of whole lines). A walk in
// stretches first sums what its stretch's first pixel needs from before the stretch: the
// few long lines of a picture then make many groups, a share of them for every thread of
// a software device.

layout(local_size_x = LINES, local_size_y = 1, local_size_z = 1) in;
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rgba16f) uniform writeonly image2D dst;

#if AXIS == 0
const ivec2 kStep = ivec2(1, 0);
#else
const ivec2 kStep = ivec2(0, 1);
#endif

// This thread's line: its first pixel, the target pixels along it, the input's length
// along it, and the stretch from ... to - 1 of the target pixels it writes; false past the
// last line or stretch.
bool lineOfThread(out ivec2 start, out int count, out int length, out int from, out int to)
{
    const ivec2 size = textureSize(texture0, 0);
    const int line = int(gl_GlobalInvocationID.x);
#if AXIS == 0
    start = ivec2(0, line);
    count = min(width, 16384);
    length = size.x;
    const bool inside = line < min(height, 16384);
#else
    start = ivec2(line, 0);
    count = min(height, 16384);
    length = size.y;
    const bool inside = line < min(width, 16384);
#endif
    const int stretches = max(int(gl_NumWorkGroups.y), 1);
    const int stretch = (count + stretches - 1) / stretches;
    from = int(gl_WorkGroupID.y) * stretch;
    to = min(from + stretch, count);
    return inside && from < to;
}

// The same for walks of whole lines (one stretch).
bool lineOfThread(out ivec2 start, out int count, out int length)
{
    int from, to;
    return lineOfThread(start, count, length, from, to);
}
