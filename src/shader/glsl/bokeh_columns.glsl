// Lens blur of a small kernel, at most kSide wide (see bokeh_target.glsl): each invocation
// walks down a segment of kColumns neighbouring columns of the target. Every input row it
// passes is read once, kSide + kColumns - 1 texels wide, and adds its weighted sums under
// each kernel row to the targets those rows serve, kept in registers until the pixel below
// the last of them is done; so a pixel costs about one read and no shared memory, whose
// reads a software device makes lane by lane. The weights are dense (kSide x kSide, zero
// outside the figure's e x e), read into registers once: the loops are written out so that
// every index is fixed when the shader is compiled. size.z is the rows of a segment, size.w
// the segments of a column.
#include "bokeh_target.glsl"

const int kSide = 11, kColumns = 4;

layout(local_size_x = 32, local_size_y = 1, local_size_z = 1) in;

layout(std140, binding = 32) uniform constant0 {
    ivec4 size;   // target width, height, rows of a segment, segments of a column
    ivec4 origin; // input column and row of kernel cell (0, 0) for target pixel (0, 0)
    vec4 scale;   // 1 / the sum of the weights (0 when the figure is empty); light base, its inverse
    vec4 weights[(kSide * kSide + 3) / 4]; // cell (i, j) at j kSide + i
};

#include "bokeh_texel.glsl"

#define W(j, i) k[((j) * kSide + (i)) / 4][((j) * kSide + (i)) % 4]
// Kernel row j under the input row read, for the target column c of the invocation's.
#define ROW(j, c) (W(j, 0) * t[(c)] + W(j, 1) * t[(c) + 1] + W(j, 2) * t[(c) + 2] + W(j, 3) * t[(c) + 3] \
    + W(j, 4) * t[(c) + 4] + W(j, 5) * t[(c) + 5] + W(j, 6) * t[(c) + 6] + W(j, 7) * t[(c) + 7]     \
    + W(j, 8) * t[(c) + 8] + W(j, 9) * t[(c) + 9] + W(j, 10) * t[(c) + 10])
// Column c takes the input row: its pixel of row y is done, the others move up one.
#define TAKE(c)                                                        \
    {                                                                  \
        const vec4 done = a[c][0] + ROW(0, c);                         \
        if (y >= first && x + (c) < size.x)                            \
            imageStore(dst, ivec2(x + (c), y), result(done));          \
        a[c][0] = a[c][1] + ROW(1, c);                                 \
        a[c][1] = a[c][2] + ROW(2, c);                                 \
        a[c][2] = a[c][3] + ROW(3, c);                                 \
        a[c][3] = a[c][4] + ROW(4, c);                                 \
        a[c][4] = a[c][5] + ROW(5, c);                                 \
        a[c][5] = a[c][6] + ROW(6, c);                                 \
        a[c][6] = a[c][7] + ROW(7, c);                                 \
        a[c][7] = a[c][8] + ROW(8, c);                                 \
        a[c][8] = a[c][9] + ROW(9, c);                                 \
        a[c][9] = a[c][10] + ROW(10, c);                               \
        a[c][10] = vec4(0.0);                                          \
    }

void main()
{
    const int id = int(gl_GlobalInvocationID.x);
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
        t[0] = inputAt(ivec2(column, r));
        t[1] = inputAt(ivec2(column + 1, r));
        t[2] = inputAt(ivec2(column + 2, r));
        t[3] = inputAt(ivec2(column + 3, r));
        t[4] = inputAt(ivec2(column + 4, r));
        t[5] = inputAt(ivec2(column + 5, r));
        t[6] = inputAt(ivec2(column + 6, r));
        t[7] = inputAt(ivec2(column + 7, r));
        t[8] = inputAt(ivec2(column + 8, r));
        t[9] = inputAt(ivec2(column + 9, r));
        t[10] = inputAt(ivec2(column + 10, r));
        t[11] = inputAt(ivec2(column + 11, r));
        t[12] = inputAt(ivec2(column + 12, r));
        t[13] = inputAt(ivec2(column + 13, r));
        // Target row r - origin.y takes its last row (kernel row 0) and is done.
        const int y = r - origin.y;
        TAKE(0)
        TAKE(1)
        TAKE(2)
        TAKE(3)
    }
}
