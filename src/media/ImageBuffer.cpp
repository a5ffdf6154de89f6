/*
 * Allocates pictures in CPU memory and moves pixels between them and DIB layouts in both
 * directions. A table pairs each supported bit count and format with its pixel sizes and row
 * order; both conversions look up their rule there, check the header and buffer size against it,
 * then go row by row, either copying bytes or converting 16-bit channels. An image must have its
 * size allocated before a conversion, since the header is compared with that size. A separate
 * packer turns four-byte YUV pixels into YUY2.
 */
#include "media/ImageBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "media/HalfFloat.h"
#include "media/PixelFormat.h"
#include "platform/image/PixelRows.h"
#include "system/Exception.h"
#include "system/Log.h"

namespace Media {

namespace {

// Pitches beyond this are not rows of any image this program makes.
constexpr int64_t kMaxPitch = int64_t(PixelFormat::kMaxSide) * 8 * 4;

// The place is the public method named in the exception, so the message points at the call that
// was refused.
const PixelFormat& requireFormat(int32_t format, const char* place)
{
    const PixelFormat* entry = PixelFormat::find(format);
    if (!entry)
        throw System::Exception::makeFormat(place, "image format not supported.", "dxgi format = %d", format);
    return *entry;
}

// How a DIB of one bit count maps onto an image of one format.
struct DibRule {
    uint16_t bits;
    int32_t format;
    int32_t dibPixel;   // bytes per pixel in the DIB (0: whole rows are copied)
    int32_t imagePixel; // bytes per pixel in the image
    bool flip;          // DIB rows run bottom-up
};

// Bit count and format must both match, which is what tells the two 64-bit rows apart. Pixel sizes
// of 0 select a plain row copy; the 24- and 48-bit rows need each pixel widened or narrowed. A new
// entry serves both directions at once.
constexpr DibRule kDibRules[] = {
    {16, PixelFormat::kYUY2, 0, 0, false},
    {24, PixelFormat::kBGRX8, 3, 4, true},
    {32, PixelFormat::kBGRA8, 0, 0, true},
    {48, PixelFormat::kYC48, 6, 8, false},
    {64, PixelFormat::kRGBA16F, 0, 0, false},
    {64, PixelFormat::kRGBA16, 0, 0, false},
};

const DibRule* findRule(uint16_t bits, int32_t format)
{
    for (const DibRule& rule : kDibRules)
        if (rule.bits == bits && rule.format == format)
            return &rule;
    return nullptr;
}

// The channel type a 64-bit DIB carries: its four-letter code, or the image's own when the
// header names none.
enum class Channel { kSame, kHalf, kUnorm };

// The result names what the DIB holds, not the image, so the two conversions pick opposite
// converters for the same value. A code that agrees with the image, or any other code, means the
// channels are copied unchanged.
Channel dibChannel(const BitmapInfoHeader& header, int32_t imageFormat)
{
    if (header.biCompression == PixelFormat::kFourCCHF64 && imageFormat == PixelFormat::kRGBA16)
        return Channel::kHalf;
    if (header.biCompression == PixelFormat::kFourCCPA64 && imageFormat == PixelFormat::kRGBA16F)
        return Channel::kUnorm;
    return Channel::kSame;
}

uint16_t halfToUnorm(uint16_t half)
{
    float value = HalfFloat::toFloat(half);
    // NaN is caught first because clamp would let it through and rounding it to an integer has no
    // defined result. Values outside 0 to 1 saturate: 2.0 becomes 65535, and 0.5 gives 32767.5,
    // which rounds to 32768.
    value = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint16_t>(std::lround(value * 65535.0f));
}

// The full 0 to 65535 range maps onto 0.0 to 1.0. Half floats have fewer mantissa bits, so
// neighbouring integers can land on the same half and a round trip need not restore the exact
// value.
uint16_t unormToHalf(uint16_t unorm) { return HalfFloat::fromFloat(float(unorm) / 65535.0f); }

// DIB rows need not be aligned for 16-bit access, so channels go through memcpy.
void convertChannels(uint8_t* target, const uint8_t* source, size_t count, uint16_t (*convert)(uint16_t))
{
    for (size_t i = 0; i < count; ++i) {
        uint16_t channel;
        std::memcpy(&channel, source + i * 2, 2);
        channel = convert(channel);
        std::memcpy(target + i * 2, &channel, 2);
    }
}

// Copies one row between DIB and image layouts. Pixels of different sizes keep the
// leading bytes; the extra bytes of a wider target are zero.
void copyRow(uint8_t* target, int32_t targetPixel, const uint8_t* source, int32_t sourcePixel, int32_t width,
    size_t wholeRowBytes)
{
    // With equal layouts the pixel sizes are not needed; the caller's byte count decides how much
    // is copied.
    if (targetPixel == 0 || targetPixel == sourcePixel) {
        std::memcpy(target, source, wholeRowBytes);
        return;
    }
    if (targetPixel == 4 && sourcePixel == 3)
        return ImageBuffer::widenRow(target, source, width);
    if (targetPixel == 3 && sourcePixel == 4)
        return Platform::PixelRows::narrow(target, source, width);
    // Reached by the 48-bit pair: 6 bytes of each pixel are copied either way, and going into the
    // image the last 2 of its 8 bytes are cleared.
    const int32_t common = std::min(targetPixel, sourcePixel);
    for (int32_t x = 0; x < width; ++x) {
        std::memcpy(target + size_t(x) * targetPixel, source + size_t(x) * sourcePixel, common);
        if (targetPixel > common)
            std::memset(target + size_t(x) * targetPixel + common, 0, targetPixel - common);
    }
}

// The rule for a header against an image, or null when the layout does not fit: another
// bit count, another size, or fewer bits than the rows need.
const DibRule* matchHeader(const BitmapInfoHeader& header, const ImageBuffer& image, size_t bitsSize)
{
    // The height is compared without its sign, widened to 64 bits first so that the most negative
    // 32-bit value can be negated.
    const DibRule* rule = findRule(header.biBitCount, image.format());
    if (!rule || header.biWidth != image.width() || std::abs(int64_t(header.biHeight)) != image.height())
        return nullptr;
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored as 16. The full padded size of every row, the last included, must be present in the
    // buffer.
    const int64_t rowBytes = (int64_t(header.biBitCount) / 8 * image.width() + 3) & ~int64_t(3);
    if (uint64_t(rowBytes) * uint64_t(image.height()) > bitsSize)
        return nullptr;
    return rule;
}

} // namespace

void ImageBuffer::widenRow(uint8_t* target, const uint8_t* source, int32_t width)
{
    // The last argument is the value given to each fourth byte.
    Platform::PixelRows::widen(target, source, width, 0);
}

std::shared_ptr<ImageBuffer> ImageBuffer::makeShared(int32_t format, int32_t width, int32_t height,
    size_t tailBytes)
{
    auto image = std::make_shared<ImageBuffer>(format);
    image->allocate(width, height, 0, tailBytes);
    return image;
}

void ImageBuffer::getDefaultPitchSize(int32_t width, int32_t height, int32_t pitch)
{
    allocate(width, height, pitch, 0);
}

void ImageBuffer::allocate(int32_t width, int32_t height, int32_t pitch, size_t tailBytes)
{
    // Both ways of allocating report the same place, whichever was called.
    static const char* const kPlace = "Media::ImageBuffer::getDefaultPitchSize";
    const PixelFormat& entry = requireFormat(pixelFormat, kPlace);
    // All checks come before the storage is touched, so a refused size leaves the image as it was.
    // The limits also keep the products below well within 64 bits.
    if (width < 1 || height < 1 || width > PixelFormat::kMaxSide || height > PixelFormat::kMaxSide)
        throw System::Exception::makeFormat(kPlace, "image size invalid.", "width = %d, height = %d", width, height);
    int64_t rowBytes = pitch;
    // For a 4-byte format 5 pixels wide, 20 bytes plus 31 is 51, which masks down to 32.
    if (pitch == 0)
        rowBytes = (int64_t(entry.pixelBytes) * width + 31) & ~int64_t(31);
    // This also turns away a negative pitch given by the caller.
    if (rowBytes < entry.minimumPitch(width) || rowBytes > kMaxPitch)
        throw System::Exception::makeFormat(kPlace, "image size invalid.", "width = %d, pitch = %d", width, pitch);

    // The tail bytes are allocated but then left out of the recorded size, so code that clears or
    // counts the image's bytes sees just the rows.
    storage.allocMemory(size_t(rowBytes) * size_t(height) + tailBytes);
    storage.setSize(size_t(rowBytes) * size_t(height));
    imageWidth = width;
    imageHeight = height;
    rowPitch = static_cast<int32_t>(rowBytes);
}

void ImageBuffer::getBitmapInfoHeader(BitmapInfoHeader& header, int32_t format, int32_t width, int32_t height)
{
    static const char* const kPlace = "Media::ImageBuffer::getBitmapInfoHeader";
    const PixelFormat& entry = requireFormat(format, kPlace);
    // A format can be known and still have no DIB form; a bit count of 0 marks that.
    if (entry.dibBits == 0)
        throw System::Exception::makeFormat(kPlace, "image format not supported.", "dxgi format = %d", format);
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(entry.dibBits);
    header.biCompression = entry.compression;
    // The size counts DIB rows, whose padding differs from the image's own pitch.
    header.biSizeImage = static_cast<uint32_t>(entry.dibRowBytes(width) * height);
}

void ImageBuffer::convertFrom(const BitmapInfoHeader& header, const void* bits, size_t bitsSize, bool topDown)
{
    // Missing bits are handled like a layout that does not fit, so the image is cleared rather
    // than left with old contents.
    const DibRule* rule = bits ? matchHeader(header, *this, bitsSize) : nullptr;
    if (!rule) {
        System::Log::warn("Media::ImageBuffer::convertFrom", "can not convert DIB image data. bit=%d fcc=%04x",
            header.biBitCount, header.biCompression);
        // An image that was never allocated has nothing to clear.
        if (storage.data())
            std::memset(storage.data(), 0, storage.size());
        return;
    }
    const auto* dib = static_cast<const uint8_t*>(bits);
    const size_t dibRow = size_t((int64_t(header.biBitCount) / 8 * imageWidth + 3) & ~int64_t(3));
    // YUY2 stores pixels in pairs of 4 bytes, so an odd width needs the rounded row: 5 pixels are
    // 10 bytes, but their three pairs fill 12. Other formats copy just the pixels and leave the
    // DIB padding out.
    const size_t wholeRow = rule->format == PixelFormat::kYUY2 ? dibRow : size_t(imageWidth) * (header.biBitCount / 8);
    const Channel channel = dibChannel(header, pixelFormat);
    for (int32_t y = 0; y < imageHeight; ++y) {
        // For a bottom-up DIB, image row 0 comes from the last stored row. The topDown flag has no
        // effect on rules that do not flip.
        const uint8_t* source = dib + dibRow * size_t(rule->flip && !topDown ? imageHeight - 1 - y : y);
        uint8_t* target = row(y);
        if (channel == Channel::kSame) {
            copyRow(target, rule->imagePixel, source, rule->dibPixel, imageWidth, wholeRow);
            continue;
        }
        // Each pixel has four channels, so the count is four times the width.
        convertChannels(target, source, size_t(imageWidth) * 4, channel == Channel::kHalf ? halfToUnorm : unormToHalf);
    }
}

bool ImageBuffer::convertTo(const BitmapInfoHeader& header, void* bits, size_t bitsSize) const
{
    // The whole check comes before the first write, so on a false return the caller's buffer is
    // untouched.
    const DibRule* rule = bits ? matchHeader(header, *this, bitsSize) : nullptr;
    if (!rule)
        return false;
    auto* dib = static_cast<uint8_t*>(bits);
    const size_t dibRow = size_t((int64_t(header.biBitCount) / 8 * imageWidth + 3) & ~int64_t(3));
    const size_t wholeRow = rule->format == PixelFormat::kYUY2 ? dibRow : size_t(imageWidth) * (header.biBitCount / 8);
    const Channel channel = dibChannel(header, pixelFormat);
    for (int32_t y = 0; y < imageHeight; ++y) {
        // Bottom-up formats are written that way even if the header's height is negative.
        uint8_t* target = dib + dibRow * size_t(rule->flip ? imageHeight - 1 - y : y);
        const uint8_t* source = row(y);
        // Clears the padding, which the pixel copy does not reach, so no stale bytes stay in the
        // caller's buffer: one byte per row for 5 pixels of 24 bits. YUY2 rows have none left
        // over.
        if (wholeRow < dibRow)
            std::memset(target + wholeRow, 0, dibRow - wholeRow);
        if (channel == Channel::kSame) {
            copyRow(target, rule->dibPixel, source, rule->imagePixel, imageWidth, wholeRow);
            continue;
        }
        // The image holds integers when the DIB wants half floats, and the reverse.
        convertChannels(target, source, size_t(imageWidth) * 4, channel == Channel::kHalf ? unormToHalf : halfToUnorm);
    }
    return true;
}

System::Clipboard::Image ImageBuffer::clipboardImage() const
{
    // Other formats are refused, not converted; the caller has to bring the picture into one of
    // these two first.
    if (pixelFormat != PixelFormat::kBGRA8 && pixelFormat != PixelFormat::kBGRX8)
        throw System::Exception::makeFormat("Media::ImageBuffer::clipboardImage", "image format not supported.",
            "dxgi format = %d", pixelFormat);
    return {imageWidth, imageHeight, pixelFormat, storage.data(), rowPitch};
}

std::shared_ptr<ImageBuffer> ImageBuffer::packYUY2(const uint8_t* rows, ptrdiff_t rowPitch, int32_t width,
    int32_t height)
{
    auto image = makeShared(PixelFormat::kYUY2, width, height);
    for (int32_t y = 0; y < height; ++y) {
        // The pitch is signed and multiplied as such, so rows may also run upwards in memory from
        // the first one.
        const uint8_t* source = rows + rowPitch * y;
        uint8_t* target = image->row(y);
        // An odd width still writes a full last pair: 5 pixels make three pairs, 12 bytes, which
        // the default pitch of 32 holds.
        for (int32_t x = 0; x < width; x += 2) {
            const uint8_t* first = source + size_t(x) * 4;
            // Reusing the first pixel at an odd end also keeps the read inside the source row.
            const uint8_t* second = x + 1 < width ? first + 4 : first;
            target[0] = first[0];
            target[1] = first[1];
            target[2] = second[0];
            target[3] = first[2];
            target += 4;
        }
    }
    return image;
}

} // namespace Media
