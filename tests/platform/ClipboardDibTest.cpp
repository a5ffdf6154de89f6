/*
 * Puts hand-built bitmap blocks on the clipboard and reads them back through Qt, so both the
 * parsing and the picture other programs would get are checked. Blocks that are too short or of an
 * unsupported depth must make the call return false. Reading back needs a running QGuiApplication.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <string>

#include "platform/ui/Clipboard.h"

namespace {

// A 40-byte header and bottom-up rows, built by hand.
std::string dib(int32_t width, int32_t height, uint16_t bits, const std::string& rows)
{
    std::string block(40, '\0');
    // Fields are stored lowest byte first, so a depth of 24 becomes 0x18, 0x00. Bytes not written
    // stay zero, among them the compression field at offset 16, which means uncompressed.
    auto put = [&](size_t offset, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            block[offset + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(0, 40, 4);
    put(4, static_cast<uint32_t>(width), 4);
    put(8, static_cast<uint32_t>(height), 4);
    put(12, 1, 2);
    put(14, bits, 2);
    put(20, static_cast<uint32_t>(rows.size()), 4);
    return block + rows;
}

} // namespace

TEST(PlatformClipboard, DibBecomesAnUprightImage)
{
    // 24 bits, width 1, rows padded to 4 bytes; the first row in the block is the bottom one.
    ASSERT_TRUE(Platform::setClipboardDib(dib(1, 2, 24, std::string("\x01\x02\x03\0\x11\x12\x13\0", 8))));
    QImage image = QGuiApplication::clipboard()->image();
    ASSERT_EQ(image.size(), QSize(1, 2));
    // Pixels are stored blue, green, red, so 11 12 13 reads as red 0x13. The fourth byte of each
    // row is padding.
    EXPECT_EQ(image.pixel(0, 0), qRgb(0x13, 0x12, 0x11));
    EXPECT_EQ(image.pixel(0, 1), qRgb(0x03, 0x02, 0x01));

    // At 32 bits the fourth byte is alpha, and 0x80 must come through unchanged.
    ASSERT_TRUE(Platform::setClipboardDib(dib(1, 1, 32, std::string("\x01\x02\x03\x80", 4))));
    image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.pixel(0, 0), qRgba(0x03, 0x02, 0x01, 0x80));
}

TEST(PlatformClipboard, MalformedDibIsRefused)
{
    EXPECT_FALSE(Platform::setClipboardDib(std::string(10, '\0')));
    // Two pixels take 6 bytes, padded to 8, so two rows need 16 bytes and only 8 are given.
    EXPECT_FALSE(Platform::setClipboardDib(dib(2, 2, 24, std::string(8, '\0')))); // rows cut short
    // The row is complete here, so the depth of 16 bits is what gets refused.
    EXPECT_FALSE(Platform::setClipboardDib(dib(1, 1, 16, std::string(4, '\0'))));
}
