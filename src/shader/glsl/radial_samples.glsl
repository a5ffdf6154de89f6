// The radial blur of one pixel: N samples spaced evenly from p towards the centre, the last
// one (N - 1) x sampleStep of the way, each read at its position truncated toward zero
// (transparent outside); their plain average, however many there are. Samples outside the
// picture add nothing, so only the run of them that can fall inside it is read: a coordinate
// x reads inside for -1 < x < size. Included after fetch.glsl.

// The indices i (as a float interval) for which p + i x k lies within (-1, size) on one axis.
vec2 insideRun(float p, float k, float size)
{
    if (k == 0.0)
        return (p > -1.0 && p < size) ? vec2(-1.0e30, 1.0e30) : vec2(1.0e30, -1.0e30);
    const float a = (-1.0 - p) / k, b = (size - p) / k;
    return vec2(min(a, b), max(a, b));
}

vec4 radialSamples(texture2D source, vec2 p, vec2 center, int sampleNum, float sampleStep)
{
    const vec2 d = center - p;
    const int n = clamp(unfolded(sampleNum), 1, 32768);
    const vec2 size = vec2(textureSize(source, 0));
    const vec2 rx = insideRun(p.x, sampleStep * d.x, size.x), ry = insideRun(p.y, sampleStep * d.y, size.y);
    // A sample's margin either side of the run: the positions below are rounded as they are.
    const float lo = max(max(rx.x, ry.x) - 1.0, 0.0), hi = min(min(rx.y, ry.y) + 1.0, float(n - 1));
    vec4 sum = vec4(0.0);
    if (lo <= hi)
        for (int i = int(lo); i <= int(hi); ++i)
            sum += loadTexel(source, ivec2(p + float(i) * sampleStep * d));
    return sum / float(n);
}
