/*
 * Checks that a GPU buffer keeps pictures intact through upload, read-back, clearing, cropping,
 * resizing and cloning, and that it refuses input it can't hold. Two kinds of evidence are used:
 * raw bytes compared exactly where data should travel unchanged, and float pixels compared through
 * the fixture's tolerance where the GPU clears or copies. The position-coded pattern ties a
 * pixel's value to its coordinates, so a shifted or missing copy shows up as wrong values. Its
 * alpha is 1, so a pattern pixel can't pass for the all-zero pixels that stand for untouched or
 * uncovered areas.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "GpuTestSupport.h"
#include "media/ResourceBuffer.h"

namespace {

using GpuTest::Pixel;

class ResourceBufferTest : public GpuTest::Fixture {
protected:
    // Pixel (x, y) of a w-wide picture: distinct in every channel.
    static Pixel pattern(uint32_t x, uint32_t y) { return {x / 16.0f, y / 16.0f, (x + y) / 32.0f, 1.0f}; }
};

TEST_F(ResourceBufferTest, UploadsAndReadsBackEveryFormatUnchanged)
{
    struct Case {
        int format;
        uint32_t bytesPerTexel;
        uint32_t texelWidth; // of a 6-pixel-wide picture
    };
    // 107 (YUY2) travels as 4-byte pairs at half width.
    const Case cases[] = {{10, 8, 6}, {11, 8, 6}, {13, 8, 6}, {28, 4, 6}, {87, 4, 6}, {88, 4, 6}, {107, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // The 12 extra bytes per row make the upload honour the pitch: format 28 has 24-byte rows
        // placed 36 bytes apart, format 107 has 12-byte rows placed 24 apart.
        const uint32_t w = 6, h = 3, row = c.texelWidth * c.bytesPerTexel, pitch = row + 12;
        std::vector<uint8_t> in(size_t(pitch) * h);
        // Multiplying by an odd number keeps the bytes distinct over the at most 180 filled here,
        // so a row taken from the wrong offset can't match. For format 10, the mask applied next
        // clears the sign and one exponent bit, so no half can become infinity or NaN.
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<uint8_t>(i * 7 + 3);
        // Float halves must stay finite: keep every high byte small.
        if (c.format == 10)
            for (size_t i = 1; i < in.size(); i += 2)
                in[i] &= 0x3b;
        Media::ResourceBuffer buffer(0, 0);
        buffer.assignPixels(c.format, w, h, in.data(), pitch);
        // The width stays in pixels: 6 for format 107 too, although it is stored as 3 pairs.
        EXPECT_EQ(buffer.getWidth(), w);
        std::vector<uint8_t> out(size_t(row) * h);
        buffer.readBack(out.data(), row);
        // Rows are compared one by one because the output is tightly packed while the input has
        // padding.
        for (uint32_t y = 0; y < h; ++y)
            EXPECT_EQ(0, std::memcmp(out.data() + size_t(row) * y, in.data() + size_t(pitch) * y, row)) << "row " << y;
    }
}

TEST_F(ResourceBufferTest, SizesAreClampedAndBadImagesRefusedBeforeAllocation)
{
    Media::ResourceBuffer wide(20000, 2);
    EXPECT_EQ(wide.getWidth(), 16384u);
    EXPECT_TRUE(wide.hasTexture());
    Media::ResourceBuffer empty(0, 0);
    EXPECT_FALSE(empty.hasTexture());

    std::vector<uint8_t> pixels(64 * 4);
    Media::ResourceBuffer buffer(0, 0);
    // One past the largest side, with a pitch that fits. The vector holds only 256 bytes, so the
    // refusal has to come before any pixel is read.
    EXPECT_THROW(buffer.assignPixels(28, 16385, 1, pixels.data(), 16385 * 4), std::runtime_error);
    EXPECT_THROW(buffer.assignPixels(28, 0xffffffffu, 0xffffffffu, pixels.data(), 4), std::runtime_error);
    // One byte short of the 32 that a row of 8 pixels needs.
    EXPECT_THROW(buffer.assignPixels(28, 8, 8, pixels.data(), 8 * 4 - 1), std::runtime_error);
    EXPECT_THROW(buffer.assignPixels(12345, 8, 8, pixels.data(), 64), std::runtime_error);
    // None of the refused calls may leave a texture behind.
    EXPECT_FALSE(buffer.hasTexture());
}

TEST_F(ResourceBufferTest, CopyFromRGBAOnlyIntoAnEmptyBufferAndOnlyFor8BitFormats)
{
    const uint32_t rgba[4] = {0x11223344, 0x55667788, 0x99aabbcc, 0xddeeff00};
    Media::ResourceBuffer buffer(0, 0);
    try {
        buffer.copyFromRGBA(10, rgba, 2, 2);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("invalid pixel format."), std::string::npos);
    }
    // This succeeds only if the refused call above left the buffer empty. The bytes come back in
    // the order given, with no channel swap.
    buffer.copyFromRGBA(87, rgba, 2, 2);
    uint32_t back[4] = {};
    buffer.readBack(back, 8);
    EXPECT_EQ(0, std::memcmp(back, rgba, sizeof(rgba)));
    try {
        // Format and size are both acceptable here; the refusal comes from the texture the
        // previous copy created.
        buffer.copyFromRGBA(28, rgba, 2, 2);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("already allocated resource buffer."), std::string::npos);
    }
}

TEST_F(ResourceBufferTest, ClearFillsTheWholeBuffer)
{
    // Starting from the pattern makes any pixel the clear misses keep a visibly different value.
    auto buffer = makeBuffer(5, 4, pattern);
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    buffer->clear(colour);
    for (const auto& p : readPixels(*buffer))
        EXPECT_TRUE(near(p, {0.25f, 0.5f, 0.75f, 1.0f}));
}

TEST_F(ResourceBufferTest, CopyRegionCopiesOnlyRectanglesInsideBothBuffers)
{
    auto source = makeBuffer(8, 8, pattern);
    struct Case {
        int32_t x, y, w, h;
        bool copied;
    };
    // The last case ends exactly on the source's edge (4 + 4 = 8) and must still be copied.
    const Case cases[] = {
        {2, 3, 4, 4, true},
        {-1, 0, 4, 4, false},  // wraps to a huge unsigned left edge
        {6, 0, 4, 4, false},   // runs past the source
        {0, 0, 5, 4, false},   // larger than the destination
        {4, 4, 4, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.w << "," << c.h);
        auto destination = makeBuffer(4, 4, [](uint32_t, uint32_t) { return Pixel{0, 0, 0, 0}; });
        destination->copyRegion(*source, c.x, c.y, c.w, c.h);
        const auto pixels = readPixels(*destination);
        for (uint32_t y = 0; y < 4; ++y)
            for (uint32_t x = 0; x < 4; ++x) {
                // A copied region lands at the destination's origin: with x 2 and y 3, destination
                // pixel (1, 0) holds source pixel (3, 3). A refused one leaves the zeros.
                const Pixel expected = c.copied ? pattern(c.x + x, c.y + y) : Pixel{0, 0, 0, 0};
                EXPECT_TRUE(near(pixels[y * 4 + x], expected)) << x << "," << y;
            }
    }
}

TEST_F(ResourceBufferTest, CreateResizedPlacesAndClipsWithoutScaling)
{
    auto source = makeBuffer(6, 4, pattern);
    struct Case {
        uint32_t w, h;
        int32_t x, y;
    };
    // Shrinking with a negative offset, enlarging with a positive one, an offset past the
    // new size, and a part cut off at the right.
    const Case cases[] = {{4, 3, -2, -1}, {10, 8, 3, 2}, {4, 4, 5, 0}, {6, 4, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.x << "," << c.y);
        auto resized = source->createResized(c.w, c.h, c.x, c.y);
        ASSERT_EQ(resized->getWidth(), c.w);
        const auto pixels = readPixels(*resized);
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                // The offset is where the source's corner lands, so it is subtracted to find the
                // source pixel: at -2,-1 the new pixel (0, 0) shows source (2, 1). The 64-bit
                // signed type keeps positions left of or above the source negative instead of
                // wrapping.
                const int64_t sx = int64_t(x) - c.x, sy = int64_t(y) - c.y;
                const bool inside = sx >= 0 && sy >= 0 && sx < 6 && sy < 4;
                const Pixel expected = inside ? pattern(uint32_t(sx), uint32_t(sy)) : Pixel{0, 0, 0, 0};
                EXPECT_TRUE(near(pixels[y * c.w + x], expected)) << x << "," << y;
            }
    }
}

TEST_F(ResourceBufferTest, CloneIsAnIndependentCopy)
{
    auto source = makeBuffer(3, 3, pattern);
    auto copy = source->clone();
    const float black[4] = {0, 0, 0, 1};
    // Clearing the source after cloning would also blacken the copy if the two shared a texture.
    source->clear(black);
    const auto pixels = readPixels(*copy);
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_TRUE(near(pixels[i], pattern(i % 3, i / 3)));
}

} // namespace
