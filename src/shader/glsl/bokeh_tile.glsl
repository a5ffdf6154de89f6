// Lens blur of a small kernel (see bokeh_kernel.glsl): a work group draws a block of
// 32 x 8 target pixels from the part of the input its kernels cover, read once into shared
// memory, with each row of that part summed from its start so that a run costs two reads
// of shared memory. size.z is the kernel's width (at most kMaxSide), size.w the blocks
// across the target.
#include "bokeh_kernel.glsl"

const int kBlockWidth = 32, kBlockHeight = 8, kMaxSide = 11;
const int kPartWidth = kBlockWidth + kMaxSide - 1, kPartHeight = kBlockHeight + kMaxSide - 1;

layout(local_size_x = kBlockWidth, local_size_y = kBlockHeight, local_size_z = 1) in;

shared vec4 part[kPartHeight][kPartWidth];
// sums[r][c]: the first c texels of row r of the part.
shared vec4 sums[kPartHeight][kPartWidth + 1];

void main()
{
    const int side = clamp(size.z, 1, kMaxSide);
    const int across = max(size.w, 1);
    const int block = int(gl_WorkGroupID.x);
    const ivec2 blockOrigin = ivec2(block % across, block / across) * ivec2(kBlockWidth, kBlockHeight);
    // Kernel cell (i, j) of block pixel (lx, ly) is part texel (lx + i, ly + side - 1 - j).
    const ivec2 partOrigin = blockOrigin + origin.xy - ivec2(0, side - 1);
    const int partWidth = kBlockWidth + side - 1, partHeight = kBlockHeight + side - 1;
    const int local = int(gl_LocalInvocationIndex);
    for (int k = local; k < partWidth * partHeight; k += kBlockWidth * kBlockHeight)
        part[k / partWidth][k % partWidth] = inputAt(partOrigin + ivec2(k % partWidth, k / partWidth));
    barrier();
    if (local < partHeight) {
        vec4 sum = vec4(0.0);
        sums[local][0] = sum;
        for (int c = 0; c < partWidth; ++c) {
            sum += part[local][c];
            sums[local][c + 1] = sum;
        }
    }
    barrier();
    const ivec2 l = ivec2(gl_LocalInvocationID.xy);
    const ivec2 pixel = blockOrigin + l;
    if (pixel.x >= size.x || pixel.y >= size.y)
        return;
    const int runCount = clamp(origin.z, 0, kMaxRuns), tapCount = clamp(origin.w, 0, kMaxTaps);
    vec4 total = vec4(0.0);
    for (int r = 0; r < runCount; ++r) {
        const int row = l.y + side - 1 - runs[r].x, column = l.x + runs[r].y;
        total += intBitsToFloat(runs[r].w) * (sums[row][column + runs[r].z] - sums[row][column]);
    }
    // Four taps an iteration: the software device pays for each turn of a loop.
    int t = 0;
    for (; t + 4 <= tapCount; t += 4)
        total += intBitsToFloat(taps[t].z) * part[l.y + side - 1 - taps[t].y][l.x + taps[t].x]
            + intBitsToFloat(taps[t + 1].z) * part[l.y + side - 1 - taps[t + 1].y][l.x + taps[t + 1].x]
            + intBitsToFloat(taps[t + 2].z) * part[l.y + side - 1 - taps[t + 2].y][l.x + taps[t + 2].x]
            + intBitsToFloat(taps[t + 3].z) * part[l.y + side - 1 - taps[t + 3].y][l.x + taps[t + 3].x];
    for (; t < tapCount; ++t)
        total += intBitsToFloat(taps[t].z) * part[l.y + side - 1 - taps[t].y][l.x + taps[t].x];
    imageStore(dst, pixel, result(total));
}
