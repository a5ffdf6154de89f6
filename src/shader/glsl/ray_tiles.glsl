// Which 8 x 8 tiles of a line gather's target may gather any light: one output pixel per
// tile, 1 where the lines of the tile's pixels (the constants of the gather; red for the
// first line of a pair, green for the second, alpha for either) may pass a lit tile of the
// input's map (texture0).
#include "fetch.glsl"
#define LIT_TILES_BINDING 0
#include "lit_tiles.glsl"
#include "line_constants.glsl"

layout(location = 0) out vec4 target;

float mayBeLit(Line l)
{
    // The middle of the tile's pixel centres, in input pixels.
    const vec2 middle = vec2(pixelPosition() * 8 + 4) + l.offset;
    const int n = clamp(l.sampleNum, 1, 32768);
    return lineNearLight(middle, l.stepVector, l.stepRatio, n, max(l.tileStride / 2, 1)) ? 1.0 : 0.0;
}

void main()
{
#ifdef LINE_PAIR
    const vec2 lit = vec2(mayBeLit(lines[0]), mayBeLit(lines[1]));
    target = vec4(lit, 0.0, max(lit.x, lit.y));
#else
    target = vec4(mayBeLit(line));
#endif
}
