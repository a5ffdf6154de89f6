// Which parts of a mostly empty input hold anything: the map (at LIT_TILES_BINDING) has one
// texel per tile of kTileSide x kTileSide input pixels, not zero where the tile or one of
// its eight neighbours holds a pixel that is not transparent black.
layout(binding = LIT_TILES_BINDING) uniform texture2D litTileMap;

const int kTileSide = 8;

// Whether the pixel at position (truncated toward zero, as the samples are read) may be lit:
// its tile, clamped into the map, is marked.
bool tileLit(vec2 position)
{
    const ivec2 tile = clamp(ivec2(position) >> 3, ivec2(0), textureSize(litTileMap, 0) - 1);
    return texelFetch(litTileMap, tile, 0).a > 0.0;
}

// Whether any sample of the line (forward p + i step for i < n, backward p - i ratio step)
// read from any pixel within 3.5 pixels of p on each axis may be lit. Positions are checked
// every stride samples and at both ends, stride samples spanning at most half a tile:
// every sample lies within 2 + 3.5 pixels of a checked position, so its pixel (truncated)
// is less than a tile's side from the checked one, inside the marked neighbourhood of its
// tile.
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
