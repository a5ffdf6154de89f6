// The codec layer writes a decoded picture only into memory made for its size, with the
// slack the converter needs after the last row.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <vector>

#include "platform/codec/VideoCodec.h"

namespace {

constexpr uint32_t kMjpg = uint32_t('M') | uint32_t('J') << 8 | uint32_t('P') << 16 | uint32_t('G') << 24;

std::vector<uint8_t> jpegFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return {bytes.begin(), bytes.end()};
}

// Decodes one MJPG frame of the given size in a stream whose header claims another.
struct OneFrame {
    Platform::VideoCodec codec;
    OneFrame(int headerWidth, int headerHeight, int frameWidth, int frameHeight)
    {
        Platform::VideoStreamFormat format;
        format.compression = kMjpg;
        format.width = headerWidth;
        format.height = headerHeight;
        format.bitCount = 24;
        EXPECT_TRUE(codec.open(format));
        EXPECT_TRUE(codec.setOutput(0, 24));
        const auto frame = jpegFrame(frameWidth, frameHeight);
        EXPECT_EQ(codec.send(frame.data(), frame.size(), true), 0);
        EXPECT_TRUE(codec.takePicture());
    }
};

constexpr uint32_t fourcc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
}

constexpr uint8_t kGuard = 0xA5;

// A buffer of bytes followed by a guard region as long as a full-size picture.
struct GuardedBuffer {
    std::vector<uint8_t> bytes;
    size_t used;
    explicit GuardedBuffer(size_t used) : bytes(used + 640 * 480 * 4, kGuard), used(used) {}
    bool guardIntact() const
    {
        return std::all_of(bytes.begin() + ptrdiff_t(used), bytes.end(), [](uint8_t b) { return b == kGuard; });
    }
};

TEST(VideoCodecTest, PicturesLargerThanTheHeaderAreRefusedNotWrittenPastTheBuffer)
{
    // A 16 x 480 header with a 640 x 480 picture: the buffer holds 480 rows of 48 bytes.
    OneFrame stream(16, 480, 640, 480);
    int width = 0, height = 0;
    ASSERT_TRUE(stream.codec.pictureSize(width, height));
    EXPECT_EQ(width, 640);
    GuardedBuffer small(48 * 480);
    EXPECT_FALSE(stream.codec.writePicture(small.bytes.data(), 16, 480, 48, small.used));
    EXPECT_TRUE(small.guardIntact());

    // The same picture at its own size is written, and nothing beyond.
    GuardedBuffer whole(640 * 3 * 480 + Platform::VideoCodec::kWriteSlack);
    EXPECT_TRUE(stream.codec.writePicture(whole.bytes.data(), 640, 480, 640 * 3, whole.used));
    EXPECT_TRUE(whole.guardIntact());
    EXPECT_NEAR(whole.bytes[0], 200, 8); // blue of the bottom-up first row
}

TEST(VideoCodecTest, BuffersTooSmallForTheirOwnPictureAreRefused)
{
    OneFrame stream(64, 32, 64, 32);
    struct Case {
        size_t rowBytes, bytes;
    } cases[] = {
        {64 * 3 - 1, 64 * 3 * 32},  // a row shorter than the picture's
        {64 * 3, 64 * 3 * 32 - 1},  // one byte short of all rows
        {64 * 3, 64 * 3 * 32},      // all rows but no slack after them
        {size_t(1) << 40, size_t(1) << 41},  // rows no scaler stride can hold
    };
    for (const Case& c : cases) {
        GuardedBuffer buffer(std::min<size_t>(c.bytes, 64 * 3 * 32));
        EXPECT_FALSE(stream.codec.writePicture(buffer.bytes.data(), 64, 32, c.rowBytes, c.bytes)) << c.rowBytes;
        EXPECT_TRUE(buffer.guardIntact());
    }
    GuardedBuffer exact(64 * 3 * 32 + Platform::VideoCodec::kWriteSlack);
    EXPECT_TRUE(stream.codec.writePicture(exact.bytes.data(), 64, 32, 64 * 3, exact.used));
    EXPECT_TRUE(exact.guardIntact());
}

// The converter works in whole vectors and wrote past the last row of a picture whose
// width is not a multiple of the vector (found by the video decoder fuzz target): a
// picture must never reach past the bytes it is given, and gets them with the slack.
TEST(VideoCodecTest, PicturesStayInsideTheirMemory)
{
    struct Case {
        uint32_t code;
        int width;
        uint32_t outCode;
        uint16_t bits;
        size_t inputBytes; // one 2-row picture
    };
    const Case cases[] = {
        {fourcc("I420"), 18, 0, 24, 18 * 2 + 2 * 9},         // 4:2:0 to bottom-up BGR
        {fourcc("I420"), 30, 0, 32, 30 * 2 + 2 * 15},        // 4:2:0 to bottom-up BGRA
        {fourcc("Y42B"), 10, fourcc("YUY2"), 16, 10 * 2 * 2}, // 4:2:2 planes to packed YUY2
    };
    constexpr uint8_t kCanary = 0xAB;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Platform::VideoCodec codec;
        Platform::VideoStreamFormat format;
        format.compression = c.code;
        format.width = c.width;
        format.height = 2;
        format.bitCount = 12;
        ASSERT_TRUE(codec.open(format));
        ASSERT_TRUE(codec.setOutput(c.outCode, c.bits));
        const std::vector<uint8_t> picture(c.inputBytes, 0x80);
        ASSERT_EQ(codec.send(picture.data(), picture.size(), true), 0);
        ASSERT_TRUE(codec.takePicture());

        const size_t rowBytes = (size_t(c.width) * c.bits + 31) / 32 * 4;
        const size_t exact = rowBytes * 2;
        std::vector<uint8_t> memory(exact + Platform::VideoCodec::kWriteSlack + 64, kCanary);
        // Without the slack the picture is refused and nothing after it is touched.
        EXPECT_FALSE(codec.writePicture(memory.data(), c.width, 2, rowBytes, exact));
        for (size_t i = exact; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], kCanary) << "byte " << i - exact << " past the picture";
        // With it the picture is written and the writes end inside the slack.
        ASSERT_TRUE(codec.writePicture(memory.data(), c.width, 2, rowBytes, exact + Platform::VideoCodec::kWriteSlack));
        EXPECT_NE(memory[0], kCanary);
        for (size_t i = exact + Platform::VideoCodec::kWriteSlack; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], kCanary) << "byte " << i - exact << " past the picture";
    }
}

} // namespace
