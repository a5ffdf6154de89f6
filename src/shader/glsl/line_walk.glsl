// What the blur's line walks share: one thread per line (a row for AXIS 0, a column for
// AXIS 1) reading texture0 and writing dst. Included after the constants, which name the
// target's width and height, and after GL_EXT_samplerless_texture_functions is required.
// Invocation n of group g takes line g' x LINES + n, g' the group's spread place
// (group_spread.glsl).
//
// TRANSPOSED_INPUT 1: texture0 holds the input transposed (its rows are the picture's
// columns); TRANSPOSED_OUTPUT 1: dst receives the target transposed. A walk down the picture
// that writes its target transposed lays each thread's pixels one after another in memory:
// a software device stores each pixel of a thread apart, and a store beside the previous one
// costs far less there than one a whole row away. Walks of either kind name their pixels
// through inputAt and targetAt below; lineOfThread's start and kStep serve untransposed walks.

#ifndef TRANSPOSED_INPUT
#define TRANSPOSED_INPUT 0
#endif
#ifndef TRANSPOSED_OUTPUT
#define TRANSPOSED_OUTPUT 0
#endif

layout(local_size_x = LINES, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rgba16f) uniform writeonly image2D dst;

#if AXIS == 0
const ivec2 kStep = ivec2(1, 0);
#else
const ivec2 kStep = ivec2(0, 1);
#endif

// Pixel k of a line in an image whose lines run along x (rows) or along y (columns).
ivec2 alongLine(int line, int k, bool rows)
{
    return rows ? ivec2(k, line) : ivec2(line, k);
}

// Pixel k of the line in the input and in the target.
ivec2 inputAt(int line, int k)
{
    return alongLine(line, k, (AXIS == 0) != (TRANSPOSED_INPUT == 1));
}

ivec2 targetAt(int line, int k)
{
    return alongLine(line, k, (AXIS == 0) != (TRANSPOSED_OUTPUT == 1));
}

// This thread's line, the target pixels along it and the input's length along it; false
// past the last line.
bool lineOfThread(out int line, out int count, out int length)
{
    const ivec2 size = textureSize(texture0, 0);
    line = spreadLine();
    length = (AXIS == 0) != (TRANSPOSED_INPUT == 1) ? size.x : size.y;
#if AXIS == 0
    count = min(width, 16384);
    return line < min(height, 16384);
#else
    count = min(height, 16384);
    return line < min(width, 16384);
#endif
}

#if TRANSPOSED_INPUT == 0 && TRANSPOSED_OUTPUT == 0
// The same for an untransposed walk, with the line's first pixel (shared by input and target).
bool lineOfThread(out ivec2 start, out int count, out int length)
{
    int line;
    const bool inside = lineOfThread(line, count, length);
    start = inputAt(line, 0);
    return inside;
}
#endif
