// Lens blur, the kernel read as rows: every row of the figure is a few runs of one weight
// (its solid inside) and some single taps (its soft edge). Target pixel (x, y) sums
// weight x input(x + origin.x + i, y + origin.y - j) over the kernel's cells (i, j) and
// divides by the sum of the weights. Each invocation walks a piece of one target row and
// keeps one running sum per run, so a run costs two reads a pixel whatever its length.
// Input texels outside the picture are transparent black, or (CLAMPED) the nearest edge
// pixel.
#extension GL_EXT_samplerless_texture_functions : require

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
layout(binding = 0) uniform texture2D texture0;
layout(binding = 48, rgba16f) uniform writeonly image2D dst;

const int kMaxRuns = 128;
const int kMaxTaps = 512;

layout(std140, binding = 32) uniform constant0 {
    ivec4 size;   // target width, height; pixels of a piece, pieces of a row
    ivec4 origin; // input column and row of kernel cell (0, 0) for target pixel (0, 0); runs, taps
    vec4 scale;   // 1 / the sum of the weights (0 when the figure is empty)
    ivec4 runs[kMaxRuns]; // row j, first column i, length, weight (float bits)
    ivec4 taps[kMaxTaps]; // column i, row j, weight (float bits)
};

vec4 inputAt(ivec2 at)
{
    const ivec2 extent = textureSize(texture0, 0);
    const ivec2 inside = clamp(at, ivec2(0), max(extent - 1, ivec2(0)));
    const vec4 texel = texelFetch(texture0, inside, 0);
#if CLAMPED
    return texel;
#else
    return inside == at ? texel : vec4(0.0);
#endif
}

void main()
{
    const int id = int(gl_GlobalInvocationID.x);
    const int pieces = max(size.w, 1);
    const int y = id / pieces;
    if (y >= size.y)
        return;
    const int first = (id % pieces) * size.z, end = min(first + size.z, size.x);
    const int runCount = clamp(origin.z, 0, kMaxRuns), tapCount = clamp(origin.w, 0, kMaxTaps);
    // Each run's sum for the piece's first pixel, then kept running along the row.
    vec4 sums[kMaxRuns];
    for (int r = 0; r < runCount; ++r) {
        const ivec2 start = ivec2(first + origin.x + runs[r].y, y + origin.y - runs[r].x);
        vec4 sum = vec4(0.0);
        for (int t = 0; t < runs[r].z; ++t)
            sum += inputAt(start + ivec2(t, 0));
        sums[r] = sum;
    }
    for (int x = first; x < end; ++x) {
        vec4 total = vec4(0.0);
        for (int r = 0; r < runCount; ++r) {
            total += intBitsToFloat(runs[r].w) * sums[r];
            const ivec2 start = ivec2(x + origin.x + runs[r].y, y + origin.y - runs[r].x);
            sums[r] += inputAt(start + ivec2(runs[r].z, 0)) - inputAt(start);
        }
        for (int t = 0; t < tapCount; ++t)
            total += intBitsToFloat(taps[t].z) * inputAt(ivec2(x + origin.x + taps[t].x, y + origin.y - taps[t].y));
        imageStore(dst, ivec2(x, y), total * scale.x);
    }
}
