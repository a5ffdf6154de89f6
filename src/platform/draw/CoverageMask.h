#pragma once
// A path rasterised once into 8-bit coverage, to be blended many times in a solid colour:
// text draws each glyph shape from such masks instead of filling its outline again.
#include <cstdint>
#include <vector>

#include "platform/draw/DrawPath.h"

namespace Platform {

class CoverageMask {
public:
    CoverageMask() = default;
    // The filled path moved by (offsetX, offsetY); the mask covers the pixels it touches,
    // its top-left pixel at (left, top).
    static CoverageMask fromPath(const DrawPath& path, float offsetX, float offsetY);

    bool isEmpty() const { return width <= 0 || height <= 0; }

    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> coverage;   // width x height, row by row
};

} // namespace Platform
