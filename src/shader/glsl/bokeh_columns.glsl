// Lens blur of a small kernel, at most kSide wide (see bokeh_target.glsl): each invocation
// walks down a segment of kColumns neighbouring columns of the target. Every input row it
// passes is read once, kSide + kColumns - 1 texels wide, and adds its weighted sums under
// each kernel row to the targets those rows serve, kept in registers until the pixel below
// the last of them is done; so a pixel costs a few reads and no shared memory, whose reads
// a software device makes lane by lane. The weights are dense (kSide x kSide, zero outside
// the figure's e x e), read into registers once: the loops are written out (the compiler
// keeps loops, and an array indexed in one is read lane by lane) so that every index is
// fixed. SIDE (11 or 21) and COLUMNS (2 or 4) come from the including file; size.z is the
// rows of a segment, size.w the segments of a column.
#include "bokeh_target.glsl"

const int kSide = SIDE, kColumns = COLUMNS;

layout(local_size_x = 32, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"

layout(std140, binding = 32) uniform constant0 {
    ivec4 size;   // target width, height, rows of a segment, segments of a column
    ivec4 origin; // input column and row of kernel cell (0, 0) for target pixel (0, 0)
    vec4 scale;   // 1 / the sum of the weights (0 when the figure is empty); light base, its inverse
    vec4 weights[(kSide * kSide + 3) / 4]; // cell (i, j) at j kSide + i
};

#include "bokeh_texel.glsl"

#define W(j, i) k[((j) * kSide + (i)) / 4][((j) * kSide + (i)) % 4]
#define T(j, c, i) W(j, i) * t[(c) + (i)]
// Kernel row j under the input row read, for the target column c of the invocation's.
#define ROW11(j, c) (T(j, c, 0) + T(j, c, 1) + T(j, c, 2) + T(j, c, 3) + T(j, c, 4) + T(j, c, 5) + T(j, c, 6) \
    + T(j, c, 7) + T(j, c, 8) + T(j, c, 9) + T(j, c, 10))
#if SIDE == 11
#define ROW(j, c) ROW11(j, c)
#else
#define ROW(j, c) (ROW11(j, c) + T(j, c, 11) + T(j, c, 12) + T(j, c, 13) + T(j, c, 14) + T(j, c, 15) + T(j, c, 16) \
    + T(j, c, 17) + T(j, c, 18) + T(j, c, 19) + T(j, c, 20))
#endif
// Target pixel (c, j + 1) becomes (c, j) with the input row read.
#define MOVE(c, j) a[c][j] = a[c][(j) + 1] + ROW((j) + 1, c);
#if SIDE == 11
#define MOVE_WIDE(c)
#else
#define MOVE_WIDE(c) MOVE(c, 10) MOVE(c, 11) MOVE(c, 12) MOVE(c, 13) MOVE(c, 14) MOVE(c, 15) MOVE(c, 16) \
    MOVE(c, 17) MOVE(c, 18) MOVE(c, 19)
#endif
// Column c takes the input row: its pixel of row y is done, the others move up one.
#define TAKE(c)                                                                                          \
    {                                                                                                    \
        const vec4 done = a[c][0] + ROW(0, c);                                                           \
        if (y >= first && x + (c) < size.x)                                                              \
            imageStore(dst, ivec2(x + (c), y), result(done));                                            \
        MOVE(c, 0) MOVE(c, 1) MOVE(c, 2) MOVE(c, 3) MOVE(c, 4) MOVE(c, 5) MOVE(c, 6) MOVE(c, 7) MOVE(c, 8) \
        MOVE(c, 9) MOVE_WIDE(c)                                                                          \
        a[c][kSide - 1] = vec4(0.0);                                                                     \
    }
#define LOAD(n) t[n] = inputAt(ivec2(column + (n), r));

void main()
{
    const int id = spreadLine();
    const int across = max((size.x + kColumns - 1) / kColumns, 1);
    const int x = (id % across) * kColumns, segment = id / across;
    if (segment >= size.w)
        return;
    const int first = segment * size.z, end = min(first + size.z, size.y);
    const vec4 k[(kSide * kSide + 3) / 4] = weights;
    // a[c][j]: the sum so far of target pixel (x + c, r - origin.y + j), where r is the
    // input row read.
    vec4 a[kColumns][kSide];
    for (int c = 0; c < kColumns; ++c)
        for (int j = 0; j < kSide; ++j)
            a[c][j] = vec4(0.0);
    const int column = x + origin.x;
    for (int r = first + origin.y - (kSide - 1); r < end + origin.y; ++r) {
        vec4 t[kSide + kColumns - 1];
        LOAD(0) LOAD(1) LOAD(2) LOAD(3) LOAD(4) LOAD(5) LOAD(6) LOAD(7) LOAD(8) LOAD(9) LOAD(10) LOAD(11)
#if SIDE + COLUMNS - 1 > 12
        LOAD(12) LOAD(13)
#endif
#if SIDE > 11
        LOAD(14) LOAD(15) LOAD(16) LOAD(17) LOAD(18) LOAD(19) LOAD(20) LOAD(21)
#if SIDE + COLUMNS - 1 > 22
        LOAD(22) LOAD(23)
#endif
#endif
        // Target row r - origin.y takes its last row (kernel row 0) and is done.
        const int y = r - origin.y;
        TAKE(0)
        TAKE(1)
#if COLUMNS > 2
        TAKE(2)
        TAKE(3)
#endif
    }
}
