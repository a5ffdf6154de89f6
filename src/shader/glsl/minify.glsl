// Texture sampling for 3D polygons. When a pixel covers more than about one texel the
// pixel's footprint (spanned by the coordinate derivatives) is cut into up to 16 x 16
// cells and one sample per cell is averaged, since only the top level of a texture is
// ever sampled. Call from uniform control flow (it takes derivatives). The cells are read
// at level 0 without gradients: textures have that one level and every sampler filters
// minified and magnified texels alike, so gradients could not change the result, while a
// software rasteriser given per-pixel gradients samples pixel by pixel.
//
// A draw whose every pixel is known to cover less than that says so in the pixel constant
// (draw_flags.glsl); the footprint code is then compiled away.
#include "draw_flags.glsl"

vec4 sampleMinified(texture2D source, sampler samplerState, vec2 uv)
{
    // A pixel on a texel reads that texel; filtering it would only cost time.
    if (kTexelAligned)
        return texelFetch(source, ivec2(uv * vec2(textureSize(source, 0))), 0);
    if (kAtMostOneTexel)
        return textureLod(sampler2D(source, samplerState), uv, 0.0);
    const vec2 dx = dFdxCoarse(uv);
    const vec2 dy = dFdyCoarse(uv);
    const vec2 size = vec2(textureSize(source, 0));
    const vec2 footprint = size * vec2(abs(dx.x) + abs(dy.x), abs(dx.y) + abs(dy.y));
    if (all(lessThan(footprint, vec2(1.05))))
        return textureLod(sampler2D(source, samplerState), uv, 0.0);
    const ivec2 cells = clamp(ivec2(footprint * 0.5 + 1.5), ivec2(1), ivec2(16));
    const vec2 stepX = dx / float(cells.x);
    const vec2 stepY = dy / float(cells.y);
    const vec2 origin = uv - 0.5 * (dx + dy);
    vec4 sum = vec4(0.0);
    // Up to two cells each way, when the draw knows no pixel takes more, as straight code
    // without the loop beside it; an unused cell adds nothing, so the sum is the loop's.
    if (kAtMostTwoCells) {
        const vec2 use = vec2(greaterThan(cells, ivec2(1)));
        sum += textureLod(sampler2D(source, samplerState), origin + stepX * 0.5 + stepY * 0.5, 0.0);
        sum += use.x * textureLod(sampler2D(source, samplerState), origin + stepX * 1.5 + stepY * 0.5, 0.0);
        sum += use.y * textureLod(sampler2D(source, samplerState), origin + stepX * 0.5 + stepY * 1.5, 0.0);
        sum += use.x * use.y * textureLod(sampler2D(source, samplerState), origin + stepX * 1.5 + stepY * 1.5, 0.0);
        return sum / float(cells.x * cells.y);
    }
    // Otherwise one flat loop over the cells, row by row: on a software rasteriser it runs three to
    // four times faster than two nested loops with straight code for the smallest footprints
    // beside them. The order of the sum is the nested loops', so the result is the same.
    const int count = cells.x * cells.y;
    for (int k = 0; k < count; ++k) {
        const int j = k / cells.x;
        const int i = k - j * cells.x;
        sum += textureLod(sampler2D(source, samplerState), origin + stepX * (float(i) + 0.5) + stepY * (float(j) + 0.5),
            0.0);
    }
    return sum / float(cells.x * cells.y);
}
