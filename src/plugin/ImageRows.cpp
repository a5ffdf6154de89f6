/*
 * Turns a picture upside down in place by swapping whole rows from both ends inward; an odd middle
 * row stays put.
 */
#include "plugin/ImageRows.h"

#include <algorithm>

namespace Plugin::ImageRows {

void flipVertically(Media::ImageBuffer& image)
{
    const size_t pitch = size_t(image.pitch());
    for (int32_t top = 0, bottom = image.height() - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(image.row(top), image.row(top) + pitch, image.row(bottom));
}

} // namespace Plugin::ImageRows
