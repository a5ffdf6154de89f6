#pragma once
// Pixel conversions between the CPU formats and the working format (RGBA 16-bit float,
// premultiplied alpha), computed on the CPU exactly as the upload and read-back passes
// compute them on the GPU. They serve where no device is at hand and as the reference the
// GPU passes are checked against.
#include <array>
#include <cstdint>
#include <memory>

#include "media/ImageBuffer.h"
#include "media/YUVformat.h"

namespace Media {

class ImageConvert {
public:
    using Texel = std::array<float, 4>;

    // The working-format image an upload makes: 10 and 11 copied, 13 and 107 through the
    // YUV-to-RGB block (required for them), 28 and 87 premultiplied, 88 made opaque.
    static std::shared_ptr<ImageBuffer> toWorking(const ImageBuffer& image, const YUVformat::Block* block);
    // The same with the block chosen from the YUV2RGB table.
    static std::shared_ptr<ImageBuffer> toWorking(const ImageBuffer& image, const YUVformat::Choice& choice);

    // The image a read-back of a working-format image gives in a format: 13 and 107
    // through the RGB-to-YUV block (required for them), 28 and 87 with straight alpha
    // when asked (else every channel kept within alpha), 88 opaque, others copied.
    static std::shared_ptr<ImageBuffer> fromWorking(const ImageBuffer& working, int32_t format, bool straightAlpha,
        const YUVformat::Block* block);

    // Rows of the working format stored into rows of RGBA8 (28), each channel as a render
    // target of that format stores it; by table, fast enough for every shown frame.
    static void workingToRGBA8(const uint8_t* working, uint32_t workingPitch, uint8_t* rgba, uint32_t rgbaPitch,
        uint32_t width, uint32_t height);
    // The same rows as the screen draws them: 8-bit B, G, R in memory and an opaque alpha
    // (a shown frame's own alpha is not shown).
    static void workingToScreen(const uint8_t* working, uint32_t workingPitch, uint8_t* bgra, uint32_t bgraPitch,
        uint32_t width, uint32_t height);
    // The same B, G, R with a zero fourth byte: the frame of format 88 (opaque 24-bit colour
    // in four-byte pixels) as its read-back pass stores it.
    static void workingToBgrx(const uint8_t* working, uint32_t workingPitch, uint8_t* bgrx, uint32_t bgrxPitch,
        uint32_t width, uint32_t height);
    // RGBA8 rows (28) into that order.
    static void rgba8ToScreen(const uint8_t* rgba, uint32_t rgbaPitch, uint8_t* bgra, uint32_t bgraPitch,
        uint32_t width, uint32_t height);

    // The texel a shader samples from pixel x of a row of an image of that format (YUY2:
    // Cb, Y, Cr of the pixel and 0).
    static Texel readTexel(const uint8_t* row, int32_t format, int32_t x);
    // Stores a shader's output into pixel x of a row of a render target of that format
    // (107 means the RGBA8 target the YUY2 read-back draws into).
    static void writeTexel(uint8_t* row, int32_t format, int32_t x, const Texel& value);

    // The YUV shaders' arithmetic: transform x (texel + offset) with the fourth input 1,
    // and transform x clamp(texel, 0, 1) + offset.
    static Texel yuvToRgb(const YUVformat::Block& block, const Texel& texel);
    static Texel rgbToYuv(const YUVformat::Block& block, const Texel& texel);
};

} // namespace Media
