// CPU images: default pitches, size checks before allocation, DIB headers and the DIB
// copies in both directions, including the 16-bit channel conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "media/HalfFloat.h"
#include "media/ImageBuffer.h"
#include "media/PixelFormat.h"
#include "system/Clipboard.h"
#include "system/LogCapture.h"

using Media::BitmapInfoHeader;
using Media::ImageBuffer;
using Media::PixelFormat;

namespace {

// Every byte of the image's rows set to a pattern that differs per row and column.
void fillPattern(ImageBuffer& image)
{
    for (int32_t y = 0; y < image.height(); ++y)
        for (int32_t i = 0; i < image.pitch(); ++i)
            image.row(y)[i] = static_cast<uint8_t>(y * 31 + i * 7 + 1);
}

std::vector<uint8_t> dibOf(const ImageBuffer& image, BitmapInfoHeader& header)
{
    ImageBuffer::getBitmapInfoHeader(header, image.format(), image.width(), image.height());
    std::vector<uint8_t> bits(header.biSizeImage, 0xEE);
    EXPECT_TRUE(image.convertTo(header, bits.data(), bits.size()));
    return bits;
}

uint16_t channel16(const ImageBuffer& image, int32_t x, int32_t y, int c)
{
    uint16_t v;
    std::memcpy(&v, image.row(y) + x * 8 + c * 2, 2);
    return v;
}

} // namespace

TEST(ImageBufferTest, DefaultPitchRoundsRowsTo32Bytes)
{
    struct Case {
        int32_t format, width, pitch;
    };
    for (const Case& c : {Case{107, 1920, 3840}, Case{107, 1918, 3840}, Case{88, 3, 32}, Case{10, 5, 64},
             Case{13, 4, 32}, Case{28, 9, 64}}) {
        auto image = ImageBuffer::makeShared(c.format, c.width, 3);
        EXPECT_EQ(image->pitch(), c.pitch) << c.format << " " << c.width;
        EXPECT_EQ(image->byteSize(), size_t(c.pitch) * 3);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image->data()) % 32, 0u);
    }
}

TEST(ImageBufferTest, SizesAreCheckedBeforeAllocation)
{
    EXPECT_THROW(ImageBuffer::makeShared(99, 4, 4), std::runtime_error);
    EXPECT_THROW(ImageBuffer::makeShared(10, 0, 4), std::runtime_error);
    EXPECT_THROW(ImageBuffer::makeShared(10, 4, -1), std::runtime_error);
    EXPECT_THROW(ImageBuffer::makeShared(10, 16385, 1), std::runtime_error);
    EXPECT_THROW(ImageBuffer::makeShared(10, std::numeric_limits<int32_t>::max(), 2), std::runtime_error);
    EXPECT_NO_THROW(ImageBuffer::makeShared(107, 16384, 1));

    ImageBuffer image(PixelFormat::kBGRA8);
    EXPECT_THROW(image.getDefaultPitchSize(16, 16, 60), std::runtime_error);          // shorter than a row
    EXPECT_THROW(image.getDefaultPitchSize(16, 16, -64), std::runtime_error);
    EXPECT_THROW(image.getDefaultPitchSize(16, 16, 0x7fffffff), std::runtime_error);  // no such row
    image.getDefaultPitchSize(16, 16, 80);
    EXPECT_EQ(image.pitch(), 80);
    EXPECT_EQ(image.byteSize(), 80u * 16);

    // An odd YUY2 width still needs whole pairs.
    ImageBuffer yuy2(PixelFormat::kYUY2);
    EXPECT_THROW(yuy2.getDefaultPitchSize(3, 1, 6), std::runtime_error);
    EXPECT_NO_THROW(yuy2.getDefaultPitchSize(3, 1, 8));
}

TEST(ImageBufferTest, BitmapInfoHeaderPerFormat)
{
    struct Case {
        int32_t format;
        uint16_t bits;
        uint32_t compression;
        uint32_t sizeImage; // for 5 x 3
    };
    const Case cases[] = {
        {10, 64, PixelFormat::kFourCCHF64, 120},
        {11, 64, PixelFormat::kFourCCPA64, 120},
        {13, 48, PixelFormat::kFourCCYC48, 96},
        {87, 32, 0, 60},
        {88, 24, 0, 48},
        {107, 16, PixelFormat::kFourCCYUY2, 36},
    };
    for (const Case& c : cases) {
        BitmapInfoHeader header;
        ImageBuffer::getBitmapInfoHeader(header, c.format, 5, 3);
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, 5);
        EXPECT_EQ(header.biHeight, 3);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, c.bits) << c.format;
        EXPECT_EQ(header.biCompression, c.compression) << c.format;
        EXPECT_EQ(header.biSizeImage, c.sizeImage) << c.format;
    }
    EXPECT_EQ(PixelFormat::kFourCCYUY2, 0x32595559u);
    BitmapInfoHeader header;
    EXPECT_THROW(ImageBuffer::getBitmapInfoHeader(header, 28, 5, 3), std::runtime_error);
}

TEST(ImageBufferTest, DibRoundTripKeepsThePixelsOfEveryFormat)
{
    for (int32_t format : {10, 11, 13, 87, 88, 107}) {
        auto image = ImageBuffer::makeShared(format, 5, 3);
        fillPattern(*image);
        BitmapInfoHeader header;
        std::vector<uint8_t> bits = dibOf(*image, header);
        auto back = ImageBuffer::makeShared(format, 5, 3);
        back->convertFrom(header, bits.data(), bits.size());

        const PixelFormat& entry = *PixelFormat::find(format);
        const int32_t rowBytes = static_cast<int32_t>(entry.minimumPitch(5));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t i = 0; i < rowBytes; ++i) {
                // 24 and 48 bits drop the fourth byte or word, which comes back as zero.
                const bool dropped = (format == 88 && i % 4 == 3) || (format == 13 && i % 8 >= 6);
                EXPECT_EQ(back->row(y)[i], dropped ? 0 : image->row(y)[i]) << format << " " << y << " " << i;
            }
    }
}

TEST(ImageBufferTest, DibRowsOfRgbFormatsRunBottomUpAndArePadded)
{
    auto image = ImageBuffer::makeShared(PixelFormat::kBGRX8, 3, 2);
    fillPattern(*image);
    BitmapInfoHeader header;
    std::vector<uint8_t> bits = dibOf(*image, header);
    ASSERT_EQ(bits.size(), 24u); // rows of 9 bytes padded to 12
    // DIB row 0 is the image's last row: B, G, R of each pixel.
    EXPECT_EQ(bits[0], image->row(1)[0]);
    EXPECT_EQ(bits[3], image->row(1)[4]);
    EXPECT_EQ(bits[12 + 5], image->row(0)[6]);
    EXPECT_EQ(bits[9], 0); // padding
    EXPECT_EQ(bits[11], 0);

    // The clipboard's own DIB block is the same picture.
    const std::string block = System::Clipboard::makeDib(image->clipboardImage());
    ASSERT_EQ(block.size(), 40u + bits.size());
    EXPECT_EQ(std::memcmp(block.data() + 40, bits.data(), bits.size()), 0);
    EXPECT_THROW(ImageBuffer::makeShared(PixelFormat::kRGBA8, 2, 2)->clipboardImage(), std::runtime_error);
}

// The 24-bit rows against four-byte pixels go in steps of several pixels; every width
// around the step sizes must end on its own last pixel, leave the row padding zero and
// touch nothing past the rows, in both directions and both row orders.
TEST(ImageBufferTest, TwentyFourBitRowsOfEveryWidthKeepTheirLastPixelAndPadding)
{
    for (int32_t width = 1; width <= 23; ++width) {
        SCOPED_TRACE(width);
        const int32_t height = 3;
        const size_t dibRow = (size_t(width) * 3 + 3) & ~size_t(3);
        const size_t dibBytes = dibRow * height;
        std::vector<uint8_t> dib(dibBytes + 32, 0xEE); // the bytes past dibBytes stay untouched
        for (size_t i = 0; i < dibBytes; ++i)
            dib[i] = static_cast<uint8_t>(i * 13 + 5);
        BitmapInfoHeader header;
        ImageBuffer::getBitmapInfoHeader(header, PixelFormat::kBGRX8, width, height);
        for (const bool topDown : {false, true}) {
            auto image = ImageBuffer::makeShared(PixelFormat::kBGRX8, width, height);
            image->convertFrom(header, dib.data(), dibBytes, topDown);
            for (int32_t y = 0; y < height; ++y) {
                const uint8_t* from = dib.data() + dibRow * size_t(topDown ? y : height - 1 - y);
                for (int32_t x = 0; x < width; ++x)
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(image->row(y)[x * 4 + c], c == 3 ? 0 : from[x * 3 + c])
                            << "top-down " << topDown << " x " << x << " y " << y;
            }
            if (topDown)
                continue;
            std::vector<uint8_t> back(dibBytes + 32, 0xEE);
            ASSERT_TRUE(image->convertTo(header, back.data(), dibBytes));
            for (size_t i = 0; i < back.size(); ++i) {
                const bool padding = i < dibBytes && i % dibRow >= size_t(width) * 3;
                ASSERT_EQ(back[i], i >= dibBytes ? 0xEE : padding ? 0 : dib[i]) << "byte " << i;
            }
        }
    }
}

TEST(ImageBufferTest, DibThatDoesNotFitIsLoggedAndGivesBlack)
{
    LogCapture log;
    auto image = ImageBuffer::makeShared(PixelFormat::kBGRX8, 4, 2);
    fillPattern(*image);
    BitmapInfoHeader header;
    ImageBuffer::getBitmapInfoHeader(header, PixelFormat::kBGRA8, 4, 2); // 32 bits for a 24-bit image
    std::vector<uint8_t> bits(header.biSizeImage, 0x55);
    image->convertFrom(header, bits.data(), bits.size());
    for (size_t i = 0; i < image->byteSize(); ++i)
        ASSERT_EQ(image->data()[i], 0);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "can not convert DIB image data. bit=32 fcc=0000");
    EXPECT_EQ(log.lines[0].source, "Media::ImageBuffer::convertFrom");
    EXPECT_EQ(log.lines[0].type, &System::Log::WARN);

    // Export of a wrong layout writes nothing.
    EXPECT_FALSE(image->convertTo(header, bits.data(), bits.size()));
    EXPECT_EQ(bits[0], 0x55);

    // A header of another size, or bits shorter than its rows, is refused the same way.
    fillPattern(*image);
    ImageBuffer::getBitmapInfoHeader(header, PixelFormat::kBGRX8, 4, 3);
    image->convertFrom(header, bits.data(), bits.size());
    EXPECT_EQ(image->data()[0], 0);
    ImageBuffer::getBitmapInfoHeader(header, PixelFormat::kBGRX8, 4, 2);
    fillPattern(*image);
    image->convertFrom(header, bits.data(), header.biSizeImage - 1);
    EXPECT_EQ(image->data()[0], 0);
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST(ImageBufferTest, HalfFloatDibIntoIntegerImageIsConverted)
{
    // HF64 pixels handed to a PA64 image: the values are kept, not the bit patterns.
    auto image = ImageBuffer::makeShared(PixelFormat::kRGBA16, 2, 1);
    BitmapInfoHeader header;
    ImageBuffer::getBitmapInfoHeader(header, PixelFormat::kRGBA16F, 2, 1);
    const float values[8] = {0.0f, 0.5f, 1.0f, 0.25f, 2.0f, -1.0f, 0.75f, 1.0f};
    std::vector<uint8_t> bits(header.biSizeImage);
    for (int i = 0; i < 8; ++i) {
        const uint16_t half = Media::HalfFloat::fromFloat(values[i]);
        std::memcpy(bits.data() + i * 2, &half, 2);
    }
    image->convertFrom(header, bits.data(), bits.size());
    const uint16_t expected[8] = {0, 32768, 65535, 16384, 65535, 0, 49151, 65535};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(channel16(*image, i / 4, 0, i % 4), expected[i]) << i;

    // And back out as HF64.
    std::vector<uint8_t> out(header.biSizeImage);
    ASSERT_TRUE(image->convertTo(header, out.data(), out.size()));
    uint16_t half;
    std::memcpy(&half, out.data() + 2, 2);
    EXPECT_NEAR(Media::HalfFloat::toFloat(half), 0.5f, 1e-4f);

    // PA64 pixels handed to a working-format image become half floats.
    auto working = ImageBuffer::makeShared(PixelFormat::kRGBA16F, 2, 1);
    ImageBuffer::getBitmapInfoHeader(header, PixelFormat::kRGBA16, 2, 1);
    std::memcpy(bits.data(), expected, sizeof expected);
    working->convertFrom(header, bits.data(), bits.size());
    EXPECT_EQ(channel16(*working, 0, 0, 2), Media::HalfFloat::fromFloat(1.0f));
    EXPECT_EQ(channel16(*working, 0, 0, 1), Media::HalfFloat::fromFloat(32768.0f / 65535.0f));

    // The same code on both sides is a plain copy.
    ImageBuffer::getBitmapInfoHeader(header, PixelFormat::kRGBA16F, 2, 1);
    working->convertFrom(header, bits.data(), bits.size());
    EXPECT_EQ(channel16(*working, 0, 0, 1), expected[1]);
}

TEST(ImageBufferTest, PackYuy2TakesChromaOfTheFirstPixel)
{
    // Rows of (Y, U, V, A) pixels, three wide.
    const uint8_t rows[] = {10, 20, 30, 255, 11, 21, 31, 255, 12, 22, 32, 255, 0, 0, 0, 0};
    auto image = ImageBuffer::packYUY2(rows, 16, 3, 1);
    ASSERT_EQ(image->format(), PixelFormat::kYUY2);
    const uint8_t expected[] = {10, 20, 11, 30, 12, 22, 12, 32};
    EXPECT_EQ(std::memcmp(image->row(0), expected, sizeof expected), 0);
}

TEST(ImageBufferTest, HalfFloatConversionRoundsToNearestEven)
{
    using namespace Media::HalfFloat;
    for (uint32_t h = 0; h < 0x10000; ++h) {
        const auto half = static_cast<uint16_t>(h);
        if ((half & 0x7c00) == 0x7c00 && (half & 0x3ff))
            continue; // NaN
        ASSERT_EQ(fromFloat(toFloat(half)), half) << h;
    }
    EXPECT_EQ(fromFloat(1.0f), 0x3c00);
    EXPECT_EQ(fromFloat(0.1f), 0x2e66);
    EXPECT_EQ(fromFloat(65504.0f), 0x7bff);
    EXPECT_EQ(fromFloat(65520.0f), 0x7c00);
    EXPECT_EQ(fromFloat(-1e9f), 0xfc00);
    EXPECT_EQ(fromFloat(1.0f + 1.0f / 2048), 0x3c00);     // tie to even
    EXPECT_EQ(fromFloat(1.0f + 3.0f / 2048), 0x3c02);
    EXPECT_EQ(fromFloat(5.96046448e-8f), 0x0001);          // smallest subnormal
    EXPECT_EQ(fromFloat(2.0e-8f), 0x0000);
    EXPECT_EQ(fromFloat(std::numeric_limits<float>::quiet_NaN()) & 0x7e00, 0x7e00);
}
