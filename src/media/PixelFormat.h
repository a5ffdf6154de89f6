#pragma once
// The pixel formats that cross between the CPU and the GPU, named by their DXGI numbers,
// with their layout in a CPU image and as a device-independent bitmap towards plugins.
#include <cstdint>

namespace Media {

// A four-letter code as a DIB compression value: the first letter in the low byte.
constexpr uint32_t makeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct PixelFormat {
    // The formats by number.
    static constexpr int32_t kRGBA16F = 10; // working format, "HF64" towards plugins
    static constexpr int32_t kRGBA16 = 11;  // 16-bit unsigned normalised, "PA64"
    static constexpr int32_t kYC48 = 13;    // Y, Cb, Cr, 0 as signed 16-bit (4096 for 1.0)
    static constexpr int32_t kRGBA8 = 28;   // R, G, B, A bytes; no plugin form
    static constexpr int32_t kBGRA8 = 87;   // B, G, R, A bytes
    static constexpr int32_t kBGRX8 = 88;   // B, G, R, 0 bytes; 24-bit BGR towards plugins
    static constexpr int32_t kYUY2 = 107;   // per pair of pixels Y0, U, Y1, V

    static constexpr int32_t kMaxSide = 16384;

    int32_t format;       // DXGI number
    int32_t pixelBytes;   // bytes per pixel in a CPU image
    uint32_t compression; // DIB compression: 0 (BI_RGB) or a four-letter code
    int32_t dibBits;      // DIB bits per pixel; 0 when there is no DIB form
    bool dibBottomUp;     // DIB rows run from the bottom

    // The entry of a format, or null when the format is not one of the table.
    static const PixelFormat* find(int32_t format);

    // Bytes of one DIB row: bits / 8 x width, rounded up to a multiple of 4.
    int64_t dibRowBytes(int32_t width) const { return (int64_t(dibBits) / 8 * width + 3) & ~int64_t(3); }
    // The least row pitch that holds a row of width pixels (whole pairs for YUY2).
    int64_t minimumPitch(int32_t width) const
    {
        return format == kYUY2 ? (int64_t(width) + 1) / 2 * 4 : int64_t(pixelBytes) * width;
    }

    static constexpr uint32_t kFourCCHF64 = makeFourCC('H', 'F', '6', '4');
    static constexpr uint32_t kFourCCPA64 = makeFourCC('P', 'A', '6', '4');
    static constexpr uint32_t kFourCCYC48 = makeFourCC('Y', 'C', '4', '8');
    static constexpr uint32_t kFourCCYUY2 = makeFourCC('Y', 'U', 'Y', '2');
};

} // namespace Media
