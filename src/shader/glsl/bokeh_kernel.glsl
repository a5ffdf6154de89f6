// What the lens blur's passes over the kernel's runs and taps share: the input at texture0,
// the target at dst, and the kernel. Target pixel (x, y) sums weight x input(x + origin.x
// + i, y + origin.y - j) over the kernel's cells (i, j) and divides by the sum of the
// weights; every row of the figure is a few runs of one weight (its solid inside) and some
// single taps (its soft edge). Input texels outside the picture are transparent black, or
// (CLAMPED) the nearest edge pixel. LIGHT takes each texel read to the exponential domain
// of base scale.y (colour c kept to 0 .. 1 becomes e^(c base + 1)) and the result back
// (colour v becomes (ln v - 1) / base, never below 0), as the filter's own passes would.
#extension GL_EXT_samplerless_texture_functions : require

layout(binding = 0) uniform texture2D texture0;
// The target's format left to the image (the working one): its texel type then differs from
// the texture's, which a software device may so read as a storage image.
layout(binding = 48) uniform writeonly image2D dst;

const int kMaxRuns = 128;
const int kMaxTaps = 512;

layout(std140, binding = 32) uniform constant0 {
    ivec4 size;   // target width, height; then what the pass divides its work by
    ivec4 origin; // input column and row of kernel cell (0, 0) for target pixel (0, 0); runs, taps
    vec4 scale;   // 1 / the sum of the weights (0 when the figure is empty); light base, its inverse
    ivec4 runs[kMaxRuns]; // row j, first column i, length, weight (float bits)
    ivec4 taps[kMaxTaps]; // column i, row j, weight (float bits)
};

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
