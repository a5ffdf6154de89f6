// The lens blur kernel passes' reads and results, after their constants (scale: 1 / the sum
// of the weights, the light base, its inverse). Input texels outside the picture are
// transparent black, or (CLAMPED) the nearest edge pixel. LIGHT takes each texel read to the
// exponential domain of base scale.y (colour c kept to 0 .. 1 becomes e^(c base + 1)) and
// the result back (colour v becomes (ln v - 1) / base, never below 0), as the filter's own
// passes would.
vec4 inputAt(ivec2 at)
{
    const ivec2 extent = textureSize(texture0, 0);
    const ivec2 inside = clamp(at, ivec2(0), max(extent - 1, ivec2(0)));
    vec4 texel = texelFetch(texture0, inside, 0);
#if LIGHT
    texel.rgb = exp(scale.y * clamp(texel.rgb, 0.0, 1.0) + 1.0);
#endif
#if CLAMPED
    return texel;
#else
    return inside == at ? texel : vec4(0.0);
#endif
}

// The mean the pass writes, from the sum of the weighted texels.
vec4 result(vec4 total)
{
    vec4 mean = total * scale.x;
#if LIGHT
    // Transparent margins average in as 0, not e^1: colour at or below 0 stays 0.
    mean.rgb = max((log(max(mean.rgb, vec3(1.17549435e-38))) - 1.0) * scale.z, vec3(0.0));
#endif
    return mean;
}
