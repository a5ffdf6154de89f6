// The radial blur of one pixel, sample by sample: N samples spaced evenly from p towards the
// centre, the last one (N - 1) x sampleStep of the way, each read at its position truncated
// toward zero (transparent outside); a plain average. Included after fetch.glsl.
vec4 radialSamples(texture2D source, vec2 p, vec2 center, int sampleNum, float sampleStep)
{
    const vec2 d = center - p;
    const int n = clamp(unfolded(sampleNum), 1, 32768);
    vec4 sum = vec4(0.0);
    for (int i = 0; i < n; ++i)
        sum += loadTexel(source, ivec2(p + float(i) * sampleStep * d));
    return sum / float(n);
}
