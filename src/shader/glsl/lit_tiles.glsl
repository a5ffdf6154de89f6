// Which parts of a mostly empty input hold anything: texture1 has one texel per tile of
// kTileSide x kTileSide input pixels, not zero where the tile or one of its eight
// neighbours holds a pixel that is not transparent black.
layout(binding = 1) uniform texture2D texture1;

const int kTileSide = 8;

// Whether the pixel at position (truncated toward zero, as the samples are read) may be lit:
// its tile, clamped into the map, is marked.
bool tileLit(vec2 position)
{
    const ivec2 tile = clamp(ivec2(position) >> 3, ivec2(0), textureSize(texture1, 0) - 1);
    return texelFetch(texture1, tile, 0).a > 0.0;
}

// Whether any sample of the line (forward p + i step for i < n, backward p - i ratio step)
// may be lit. Positions are checked every stride samples and at both ends; stride samples
// span at most one tile, so every sample lies within half a tile (plus the truncation) of
// a checked one, inside the marked neighbourhood of the checked tile.
bool lineNearLight(vec2 p, vec2 along, float ratio, int n, int stride)
{
    stride = max(stride, 1);
    for (int i = 0;; i += stride) {
        const float at = float(min(i, n - 1));
        if (tileLit(p + at * along) || tileLit(p - at * ratio * along))
            return true;
        if (i >= n - 1)
            return false;
    }
}
