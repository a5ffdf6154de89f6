/*
 * Checks the calls through which scripts read, write and copy pixels, singly or as whole blocks,
 * and the conversion to and from the YC form. The calls work on a host that holds the object's
 * image, an optional frame, the get and blend options and a read cache. Images store premultiplied
 * colour, while scripts see straight colour, so expected values differ by the alpha between the
 * two sides. Single reads go through the cache but writes go to the image, so a test must clear
 * the cache before getPixel shows a write, or look at the image with readPixels.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ScriptBufferTestHost.h"
#include "script/ScriptPixel.h"

namespace {

using GpuTest::Pixel;
namespace Px = Plugin::ScriptPixel;

class ScriptPixelTest : public ScriptTest::Fixture {
protected:
    // Pixel (x, y) of a 100 x 50 object: red x, green y, blue 7, opaque (premultiplied = straight).
    static Pixel gradient(uint32_t x, uint32_t y) { return {float(x) / 255.0f, float(y) / 255.0f, 7.0f / 255.0f, 1}; }
    // Packs straight 8-bit channels the way getPixel returns them, alpha in the top byte and blue
    // in the lowest: word(0, 49, 7, 255) is 0xFF003107.
    static uint32_t word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }
};

TEST_F(ScriptPixelTest, ReadsClampThePositionAndComeFromTheCacheUntilItIsDropped)
{
    host->object = makeBuffer(100, 50, gradient);
    EXPECT_EQ(Px::getTargetSize(*host, false), std::make_pair(100u, 50u));
    // Both coordinates are pulled to the nearest edge: x from -5 to 0 and y from 1000000 to 49,
    // the last row.
    EXPECT_EQ(Px::getPixel(*host, -5, 1000000), word(0, 49, 7, 255));
    EXPECT_EQ(Px::getPixel(*host, 99, 0), word(99, 0, 7, 255));

    Px::putPixel(*host, 0, 0, {1, 0, 0, 1});
    EXPECT_EQ(Px::getPixel(*host, 0, 0), word(0, 0, 7, 255)); // still the cached picture
    host->cache.clear();
    EXPECT_EQ(Px::getPixel(*host, 0, 0), word(255, 0, 0, 255));

    // The frame as get target; without one nothing is read.
    host->options.get = 1;
    EXPECT_EQ(Px::getPixel(*host, 0, 0), std::nullopt);
    EXPECT_EQ(Px::getTargetSize(*host, false), std::make_pair(0u, 0u));
    host->makeFrame(4, 4);
    // Premultiplied green of 0.5 at alpha 0.5 reads as straight 255, and the alpha of 127.5 rounds
    // to 128. The cache isn't cleared after the switch from the object, yet the read must come
    // from the frame.
    Media::Direct3DService::Get().context().clear(*host->frame->getTexture(), Pixel{0, 0.5f, 0, 0.5f}.data());
    EXPECT_EQ(Px::getPixel(*host, 1, 1), word(0, 255, 0, 128));
}

TEST_F(ScriptPixelTest, WritesBlendPremultipliedAndAreNotClamped)
{
    host->object = makeBuffer(4, 1, [](uint32_t, uint32_t) { return Pixel{0.2f, 0.2f, 0.2f, 0.5f}; });
    // A red above 1 has to survive in the image, about 1.18, since writes don't cut values off.
    Px::putPixel(*host, 0, 0, {300.0f / 255.0f, 0, 0, 1}); // replace
    host->options.blend = 1;                                // add
    // The new red is premultiplied to 0.5 and added to 0.2, giving 0.7. Alpha isn't summed to 1
    // but covers what is left: 0.5 + 0.5 * 0.5 = 0.75.
    Px::putPixel(*host, 1, 0, {1, 0, 0, 0.5f});
    host->options.blend = 0; // over
    // Here the old colour is weakened by the new alpha first: red 0.5 + 0.2 * 0.5 = 0.6, green and
    // blue 0.1.
    Px::putPixel(*host, 2, 0, {1, 0, 0, 0.5f});
    Px::putPixel(*host, 9, 0, {1, 1, 1, 1}); // outside: nothing
    const auto p = readPixels(*host->object);
    EXPECT_TRUE(near(p[0], {300.0f / 255.0f, 0, 0, 1}));
    EXPECT_TRUE(near(p[1], {0.7f, 0.2f, 0.2f, 0.75f}));
    EXPECT_TRUE(near(p[2], {0.6f, 0.1f, 0.1f, 0.75f}));
    EXPECT_TRUE(near(p[3], {0.2f, 0.2f, 0.2f, 0.5f}));
}

TEST_F(ScriptPixelTest, CopiesTakeOneImageOrTwo)
{
    host->object = makeBuffer(2, 1, [](uint32_t x, uint32_t) { return x ? Pixel{0, 0, 1, 1} : Pixel{1, 0, 0, 1}; });
    // The destination comes first, then the source: pixel 1 takes the red of pixel 0.
    Px::copyPixel(*host, 1, 0, 0, 0); // object to object
    EXPECT_TRUE(near(readPixels(*host->object)[1], {1, 0, 0, 1}));
    // Unlike getPixel, a copy doesn't clamp its source position to the edge.
    Px::copyPixel(*host, 0, 0, 5, 5); // from outside: transparent black
    EXPECT_TRUE(near(readPixels(*host->object)[0], {0, 0, 0, 0}));

    host->makeFrame(2, 1);
    Media::Direct3DService::Get().context().clear(*host->frame->getTexture(), Pixel{0, 1, 0, 1}.data());
    // The option changes where the copy reads; it still writes into the object.
    host->options.get = 1; // frame into object
    Px::copyPixel(*host, 0, 0, 1, 0);
    EXPECT_TRUE(near(readPixels(*host->object)[0], {0, 1, 0, 1}));
}

TEST_F(ScriptPixelTest, BlocksGoOutStraightInEitherOrderAndComeBackPremultiplied)
{
    host->object = makeBuffer(3, 2, [](uint32_t x, uint32_t) {
        return x == 2 ? Pixel{0, 0, 0, 0} : Pixel{0.5f, 0, 0, 0.5f}; // red at half alpha; transparent
    });
    std::vector<uint8_t> block;
    // getPixelData asks for its memory through this callback with the size in bytes, here 3 * 2 *
    // 4 = 24, and fills what it returns.
    auto allocate = [&](size_t n) {
        block.resize(n);
        return static_cast<void*>(block.data());
    };
    EXPECT_EQ(Px::getPixelData(*host, "object", Px::kFormatBgra, allocate), std::make_pair(3u, 2u));
    ASSERT_EQ(block.size(), 24u);
    // The stored red of 0.5 is divided by its alpha of 0.5 and comes out as 255. The transparent
    // pixel has no alpha to divide by and stays all zero.
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 12),
        (std::vector<uint8_t>{0, 0, 255, 128, 0, 0, 255, 128, 0, 0, 0, 0}));
    EXPECT_EQ(Px::getPixelData(*host, "object", Px::kFormatRgba, allocate), std::make_pair(3u, 2u));
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 4), (std::vector<uint8_t>{255, 0, 0, 128}));

    EXPECT_EQ(Px::getPixelFormat(*host, std::nullopt), 28);
    EXPECT_EQ(Px::getPixelFormat(*host, "bgra"), 87);
    // An unknown name gives 0 and one logged line; the two calls before it log nothing.
    EXPECT_EQ(Px::getPixelFormat(*host, "argb"), 0);
    EXPECT_EQ(scriptLines, std::vector<std::string>{"invalid format type. name=argb"});

    // Into a 64 x 32 object: the image is replaced and the fields follow.
    std::vector<uint8_t> green(64 * 32 * 4);
    for (size_t i = 0; i < green.size(); i += 4)
        std::memcpy(&green[i], "\x00\xff\x00\x80", 4);
    // Points the cache at the old image to show that putPixelData drops it. The object's buffer is
    // replaced, so a kept pointer would refer to an image no longer in use.
    host->cache.source = host->object.get();
    Px::putPixelData(*host, "object", green.data(), green.size(), 64, 32, Px::kFormatRgba);
    EXPECT_EQ(host->object->getWidth(), 64u);
    EXPECT_EQ(host->object->getHeight(), 32u);
    EXPECT_EQ(host->refreshes, 1);
    EXPECT_EQ(host->cache.source, nullptr);
    // Straight green 255 at alpha 128 is stored as 128 / 255, and the tolerance is about one 8-bit
    // step.
    EXPECT_TRUE(near(readPixels(*host->object)[100], {0, 128.0f / 255.0f, 0, 128.0f / 255.0f}, 0.004f));
}

TEST_F(ScriptPixelTest, BlocksShorterThanTheirSidesOrWithBadSidesAreRefused)
{
    std::vector<uint8_t> bytes(16 * 16 * 4);
    struct Case {
        // The buffer fits 16 x 16 exactly, so the first case is one byte short. In the last, 2^32
        // * 2^32 wraps to 0 in 64 bits, so a byte count worked out before the sides are checked
        // would seem to fit.
        size_t size;
        int64_t w, h;
    } cases[] = {{bytes.size() - 1, 16, 16}, {bytes.size(), 0, 16}, {bytes.size(), 16, -1}, {bytes.size(), 16385, 1},
        {bytes.size(), int64_t(1) << 32, int64_t(1) << 32}};
    for (const auto& c : cases) {
        try {
            Px::putPixelData(*host, "object", bytes.data(), c.size, c.w, c.h, Px::kFormatRgba);
            ADD_FAILURE() << c.w << " x " << c.h;
        } catch (const Plugin::ScriptUsageError& e) {
            EXPECT_STREQ(e.what(), "invalid userdata");
        }
    }
    // The refusal comes before an image is made, so the host still has no object.
    EXPECT_EQ(host->object, nullptr);
}

TEST_F(ScriptPixelTest, TheYcFormRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(Px::toYC(word(255, 255, 255, 255)), (std::array<int32_t, 4>{4096, 0, 0, 4096}));
    EXPECT_EQ(Px::toYC(word(255, 0, 0, 0)), (std::array<int32_t, 4>{1225, -692, 2048, 0}));
    const auto white = Px::fromYC(4096, 0, 0, 4096);
    EXPECT_EQ(white, (std::array<float, 4>{1, 1, 1, 1}));
    // Alpha 2048 of 4096 is 127.5 in 8-bit steps and becomes 128, so the result lands on a whole
    // step before it is divided by 255.
    const auto red = Px::fromYC(1225, -692, 2048, 2048);
    EXPECT_FLOAT_EQ(red[0], 255.0f / 255.0f);
    EXPECT_FLOAT_EQ(red[3], 128.0f / 255.0f);
}

} // namespace
