#pragma once
// A picture in CPU memory in one of the pixel formats (PixelFormat.h): what readers and
// plugins deliver, what the caches keep, what read-backs and writers receive. Rows are
// pitch bytes apart; the storage is 32-byte aligned and its allocation a multiple of 32.
// Sizes are checked before anything is allocated: each side 1 to 16384, the pitch at
// least one row of the format.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "media/BitmapInfoHeader.h"
#include "system/Clipboard.h"
#include "media/PictureMemory.h"

namespace Media {

class ImageBuffer {
public:
    ImageBuffer() = default;
    explicit ImageBuffer(int32_t format) : pixelFormat(format) {}
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    // A new shared image with the default pitch. Throws for an unknown format or a size
    // out of range. tailBytes more bytes past the last row may be written (not part of
    // byteSize()), for converters that store whole vectors.
    static std::shared_ptr<ImageBuffer> makeShared(int32_t format, int32_t width, int32_t height,
        size_t tailBytes = 0);

    // Sets the size and allocates height x pitch bytes (contents undefined). A pitch of 0
    // becomes the default: bytes per pixel x width rounded up to a multiple of 32. Throws
    // "image format not supported." for an unknown format and "image size invalid." for
    // sides outside 1..16384 or a pitch that cannot hold a row.
    void getDefaultPitchSize(int32_t width, int32_t height, int32_t pitch = 0);

    // Fills a header for a DIB of the format; throws "image format not supported." for
    // formats without a DIB form (28 and unknown numbers).
    static void getBitmapInfoHeader(BitmapInfoHeader& header, int32_t format, int32_t width, int32_t height);

    // Copies DIB pixels laid out as the header says into this image. A layout that does
    // not fit the image's format or size (or bits smaller than the header's rows) is
    // logged and leaves the image black and transparent. Half floats handed to a 16-bit
    // integer image, and the reverse, are converted channel by channel. topDown says the
    // rows of a 24- or 32-bit DIB are stored top row first (a negative height in a file
    // header); the header's own height sign is not read, as plugins hand either sign.
    void convertFrom(const BitmapInfoHeader& header, const void* bits, size_t bitsSize, bool topDown = false);
    // The inverse: writes this image into DIB bits of the header's layout (bitsSize bytes
    // available). Any other combination writes nothing and returns false.
    bool convertTo(const BitmapInfoHeader& header, void* bits, size_t bitsSize) const;

    // The image as the clipboard takes it (formats 87 and 88; throws otherwise).
    System::Clipboard::Image clipboardImage() const;

    // Packs rows of 8-bit (Y, U, V, x) pixels, as the RGB-to-YUV pass leaves them, into a
    // YUY2 image: per pair Y of the first, U of the first, Y of the second, V of the
    // first. An odd last pixel repeats its own Y as the second.
    static std::shared_ptr<ImageBuffer> packYUY2(const uint8_t* rows, ptrdiff_t rowPitch, int32_t width,
        int32_t height);

    // width three-byte pixels into four-byte ones whose fourth byte is zero (24-bit rows
    // into 32-bit images); reads and writes nothing past the width's pixels.
    static void widenRow(uint8_t* target, const uint8_t* source, int32_t width);

    int32_t width() const { return imageWidth; }
    int32_t height() const { return imageHeight; }
    int32_t pitch() const { return rowPitch; }
    int32_t format() const { return pixelFormat; }
    // For YUV pictures: the entry of the YUV-to-RGB table (counted from 1) the file's
    // picture was coded with; 0 when the file does not say, and the choice is the viewer's.
    int32_t codedColor() const { return codedColorEntry; }
    void setCodedColor(int32_t entry) { codedColorEntry = entry; }
    // height x pitch
    size_t byteSize() const { return storage.size(); }
    uint8_t* data() { return storage.data(); }
    const uint8_t* data() const { return storage.data(); }
    uint8_t* row(int32_t y) { return storage.data() + size_t(rowPitch) * size_t(y); }
    const uint8_t* row(int32_t y) const { return storage.data() + size_t(rowPitch) * size_t(y); }

private:
    void allocate(int32_t width, int32_t height, int32_t pitch, size_t tailBytes);

    PictureBlock storage;
    int32_t imageWidth = 0;
    int32_t imageHeight = 0;
    int32_t rowPitch = 0;
    int32_t pixelFormat = 0;
    int32_t codedColorEntry = 0;
};

} // namespace Media
