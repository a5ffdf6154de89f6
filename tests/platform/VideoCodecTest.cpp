// The conversion of decoded pictures into the caller's memory.
#include <gtest/gtest.h>

#include <vector>

#include "platform/codec/VideoCodec.h"

namespace {

constexpr uint32_t fourcc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) | uint32_t(uint8_t(code[1])) << 8 | uint32_t(uint8_t(code[2])) << 16 |
           uint32_t(uint8_t(code[3])) << 24;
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
        EXPECT_FALSE(codec.writePicture(memory.data(), rowBytes, exact));
        for (size_t i = exact; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], kCanary) << "byte " << i - exact << " past the picture";
        // With it the picture is written and the writes end inside the slack.
        ASSERT_TRUE(codec.writePicture(memory.data(), rowBytes, exact + Platform::VideoCodec::kWriteSlack));
        EXPECT_NE(memory[0], kCanary);
        for (size_t i = exact + Platform::VideoCodec::kWriteSlack; i < memory.size(); ++i)
            ASSERT_EQ(memory[i], kCanary) << "byte " << i - exact << " past the picture";
    }
}

} // namespace
