// Lens blur, the kernel read as rows (see bokeh_kernel.glsl). Each invocation walks a
// segment of one target row and keeps one running sum per run, so a run costs two reads a
// pixel whatever its length. size.z is the length of a segment, size.w the segments of a row.
#include "bokeh_kernel.glsl"

layout(local_size_x = 16, local_size_y = 1, local_size_z = 1) in;
#include "group_spread.glsl"

void main()
{
    const int id = spreadLine();
    const int segments = max(size.w, 1);
    const int y = id / segments;
    if (y >= size.y)
        return;
    const int first = (id % segments) * size.z, end = min(first + size.z, size.x);
    const int runCount = clamp(origin.z, 0, kMaxRuns), tapCount = clamp(origin.w, 0, kMaxTaps);
    // Each run's sum for the segment's first pixel, then kept running along the row.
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
        imageStore(dst, ivec2(x, y), result(total));
    }
}
