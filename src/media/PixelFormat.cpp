/*
 * Looks up pixel formats by number in a fixed table; the returned pointer refers to static data
 * and stays valid throughout.
 */
#include "media/PixelFormat.h"

#include <array>

namespace Media {

namespace {

// The array size must match the rows: a spare, zeroed entry would answer find(0).
constexpr std::array<PixelFormat, 7> kFormats{{
    {PixelFormat::kRGBA16F, 8, PixelFormat::kFourCCHF64, 64, false},
    {PixelFormat::kRGBA16, 8, PixelFormat::kFourCCPA64, 64, false},
    {PixelFormat::kYC48, 8, PixelFormat::kFourCCYC48, 48, false},
    {PixelFormat::kRGBA8, 4, 0, 0, false},
    {PixelFormat::kBGRA8, 4, 0, 32, true},
    {PixelFormat::kBGRX8, 4, 0, 24, true},
    {PixelFormat::kYUY2, 2, PixelFormat::kFourCCYUY2, 16, false},
}};

} // namespace

const PixelFormat* PixelFormat::find(int32_t format)
{
    for (const PixelFormat& entry : kFormats)
        if (entry.format == format)
            return &entry;
    return nullptr;
}

} // namespace Media
