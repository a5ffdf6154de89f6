#pragma once
// Row order of decoded pictures: DIB conversions take rows bottom-up, and pictures stored
// top-down are turned upright afterwards.
#include "media/ImageBuffer.h"

namespace Plugin::ImageRows {

void flipVertically(Media::ImageBuffer& image);

} // namespace Plugin::ImageRows
