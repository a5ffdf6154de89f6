#pragma once
// The preview's XY grid as handles: lines every grid step out from the frame's centre and
// the scene's extra axes, in normalised frame coordinates. They are never hit, but their
// ends are snap targets for dragged handles.
#include <cstdint>
#include <vector>

#include "anchor/AnchorList.h"

namespace Anchor {

struct GridSettings {
    int32_t width = 0;           // pixels between vertical lines; below 8 none
    int32_t height = 0;          // pixels between horizontal lines; below 8 none
    std::vector<int32_t> extraX; // extra vertical lines: from the left edge, negative from the right
    std::vector<int32_t> extraY; // extra horizontal lines: from the top, negative from the bottom
};

// Adds the grid of a frame of frameWidth x frameHeight pixels to the list.
void addGridLines(AnchorList& list, int32_t frameWidth, int32_t frameHeight, const GridSettings& grid);

} // namespace Anchor
