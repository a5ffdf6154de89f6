#pragma once
// The 40-byte header that describes a device-independent bitmap towards plugins and the
// clipboard, field for field as plugins lay it out in memory (little-endian).
#include <cstdint>

namespace Media {

struct BitmapInfoHeader {
    uint32_t biSize = 0;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 0;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BitmapInfoHeader) == 40, "plugins read the header by its 40-byte layout");

} // namespace Media
