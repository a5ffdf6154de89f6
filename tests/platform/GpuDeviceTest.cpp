#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuDevice.h"
#include "platform/gpu/GpuDriverLoading.h"
#include "platform/gpu/GpuImagePool.h"

namespace {

class GpuDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
        if (!std::getenv("VK_ICD_FILENAMES") && std::filesystem::exists(lavapipe))
            setenv("VK_ICD_FILENAMES", lavapipe, 1);
        // As the program starts: the drivers load ahead (a second call changes nothing), and
        // the device made afterwards is the one every test below uses.
        Platform::startGpuDriverLoading();
        Platform::startGpuDriverLoading();
        Platform::GpuDeviceOptions options;
        options.validation = true;
        options.validationMessage = [](const char* text) { ADD_FAILURE() << text; };
        device = new Platform::GpuDevice(options);
    }
    static void TearDownTestSuite()
    {
        delete device;
        device = nullptr;
    }
    static inline Platform::GpuDevice* device = nullptr;
};

TEST_F(GpuDeviceTest, ImagesAreRefusedOutsideTheirLimits)
{
    struct Case {
        uint32_t w, h;
        int format;
    };
    const Case refused[] = {{16385, 1, 10}, {1, 16385, 10}, {0, 4, 10}, {4, 4, 12345}};
    for (const auto& c : refused)
        EXPECT_THROW(device->createImage(c.w, c.h, c.format, true), std::runtime_error) << c.w << "x" << c.h;
    auto image = device->createImage(16384, 1, 10, true);
    EXPECT_EQ(image->width(), 16384u);
    // A YUY2 picture of odd width keeps its width; its texels cover pairs.
    EXPECT_EQ(device->createImage(5, 1, 69, false)->width(), 5u);
}

TEST_F(GpuDeviceTest, SampleCountsAreClampedToWhatTheDeviceOffers)
{
    EXPECT_EQ(device->clampSampleCount(0), 1u);
    EXPECT_EQ(device->clampSampleCount(1), 1u);
    for (uint32_t asked : {2u, 4u, 8u, 16u}) {
        const uint32_t got = device->clampSampleCount(asked);
        EXPECT_LE(got, asked);
        EXPECT_TRUE(got == 1 || (device->info().sampleCounts & got));
    }
}

TEST_F(GpuDeviceTest, ReleasedImagesAreReusedWithoutNewAllocations)
{
    auto& context = device->context();
    device->createImage(64, 32, 10, true).reset();
    context.flush();
    const uint64_t before = device->allocationCount();
    for (int i = 0; i < 10; ++i) {
        auto a = device->createImage(64, 32, 10, true);
        const float colour[4] = {1, 0, 0, 1};
        context.clear(*a, colour);
        a.reset(); // pooled once the clear has run
        context.flush();
    }
    EXPECT_EQ(device->allocationCount(), before);
}

// A playback makes its first frames' targets before they draw: images made ready go to the pool,
// as many as asked beside those it keeps already, and later images of their shape take them.
TEST_F(GpuDeviceTest, ImagesMadeReadyServeLaterImagesOfTheirShapeWithoutNewAllocations)
{
    device->context().flush();
    const uint64_t before = device->allocationCount();
    Platform::preparePooledImages(96, 48, 10, true, 1, 3);
    EXPECT_EQ(device->allocationCount(), before + 3);
    Platform::preparePooledImages(96, 48, 10, true, 1, 3);
    EXPECT_EQ(device->allocationCount(), before + 3) << "three are kept already";
    std::vector<Platform::GpuImagePtr> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(device->createImage(96, 48, 10, true));
    EXPECT_EQ(device->allocationCount(), before + 3);
    taken.push_back(device->createImage(96, 48, 10, true));
    EXPECT_EQ(device->allocationCount(), before + 4) << "a fourth is made";
}

// An image asked for while images of its shape are being made ready takes the first of them
// that is pooled (made, or let go by its holder) rather than making its own beside them: a
// playback's second frame then draws into memory whose pages exist. Once the making is over,
// one more is made at once.
TEST_F(GpuDeviceTest, ImagesAskedForWhileTheirShapeIsMadeReadyTakeThoseMadeReady)
{
    device->context().flush();
    Platform::releasePooledImages();
    const uint64_t before = device->allocationCount();
    std::atomic<bool> done{false};
    std::thread making([&done] {
        Platform::preparePooledImages(1920, 1080, 10, true, 1, 3);
        done = true;
    });
    // The first is pooled: the other two are still being made, each a write to every page.
    while (Platform::pooledImageBytes() == 0 && !done)
        std::this_thread::yield();
    std::vector<Platform::GpuImagePtr> taken;
    for (int i = 0; i < 3; ++i)
        taken.push_back(device->createImage(1920, 1080, 10, true));
    making.join();
    EXPECT_EQ(device->allocationCount(), before + 3) << "an image was made beside those being made ready";
    taken.push_back(device->createImage(1920, 1080, 10, true));
    EXPECT_EQ(device->allocationCount(), before + 4);
    taken.clear();
    Platform::releasePooledImages();
}

// Pictures of up to a 4K frame, over the pool's limit together, must not push out a small
// one that is taken again and again; the one unused longest goes first.
TEST_F(GpuDeviceTest, ThePoolLetsGoOfTheImagesUnusedLongestFirst)
{
    auto& context = device->context();
    device->createImage(3840, 2160, 10, true).reset();
    device->createImage(100, 10, 10, true).reset();
    context.flush();
    const uint64_t before = device->allocationCount();
    device->createImage(100, 10, 10, true).reset();
    {
        std::vector<Platform::GpuImagePtr> frames;
        for (uint32_t i = 1; i <= 8; ++i)
            frames.push_back(device->createImage(3840, 2160 - i, 10, true));
    }
    context.flush();
    device->createImage(100, 10, 10, true).reset();
    device->createImage(3840, 2159, 10, true).reset();
    context.flush();
    EXPECT_EQ(device->allocationCount(), before + 8); // the eight frames only
    device->createImage(3840, 2160, 10, true).reset();
    EXPECT_EQ(device->allocationCount(), before + 9); // the first frame was let go
}

// A picture larger than a 4K frame (a long text drawn whole) is freed, not kept.
TEST_F(GpuDeviceTest, APictureLargerThanA4KFrameIsNotPooled)
{
    auto& context = device->context();
    device->createImage(4096, 4096, 10, true).reset();
    context.flush();
    const uint64_t before = device->allocationCount();
    device->createImage(4096, 4096, 10, true).reset();
    context.flush();
    EXPECT_EQ(device->allocationCount(), before + 1);
}

TEST_F(GpuDeviceTest, RegionCopiesStayInsideBothImagesAndFormats)
{
    auto& context = device->context();
    auto source = device->createImage(8, 8, 10, true);
    auto destination = device->createImage(4, 4, 10, true);
    auto other = device->createImage(8, 8, 28, true);
    EXPECT_TRUE(context.copyRegion(*destination, 0, 0, *source, 4, 4, 4, 4));
    EXPECT_FALSE(context.copyRegion(*destination, 1, 0, *source, 0, 0, 4, 4));
    EXPECT_FALSE(context.copyRegion(*destination, 0, 0, *source, 5, 0, 4, 4));
    EXPECT_FALSE(context.copyRegion(*destination, 0, 0, *source, 0xfffffffeu, 0, 4, 4));
    EXPECT_FALSE(context.copyRegion(*destination, 0, 0, *other, 0, 0, 4, 4));
    EXPECT_FALSE(context.copyRegion(*destination, 0, 0, *source, 0, 0, 0, 4));
    context.flush();
}

TEST_F(GpuDeviceTest, AnImageHoldsOnlyAClearUntilSomethingWritesIt)
{
    auto& context = device->context();
    auto image = device->createImage(4, 4, 10, true);
    auto other = device->createImage(4, 4, 10, true);
    const float nothing[4] = {0, 0, 0, 0}, red[4] = {1, 0, 0, 1};
    const std::vector<uint16_t> pixels(4 * 4 * 4, 0x3c00);
    // A new image holds what its memory held before.
    EXPECT_FALSE(context.holdsOnlyClear(*image));
    struct Step {
        const char* what;
        std::function<void()> run;
        bool onlyClear;
    };
    const Step steps[] = {
        {"cleared to nothing", [&] { context.clear(*image, nothing); }, true},
        {"read by a copy", [&] { context.copyRegion(*other, 0, 0, *image, 0, 0, 4, 4); }, true},
        {"written by a copy", [&] { context.copyRegion(*image, 1, 1, *other, 0, 0, 2, 2); }, false},
        {"cleared again", [&] { context.clear(*image, nothing); }, true},
        {"cleared to a colour", [&] { context.clear(*image, red); }, false},
        {"cleared to nothing once more", [&] { context.clear(*image, nothing); }, true},
        {"uploaded", [&] { context.upload(*image, pixels.data(), 4 * 8); }, false},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(context.holdsOnlyClear(*image), step.onlyClear) << step.what;
    }
    context.flush();
}

TEST_F(GpuDeviceTest, CopiesIntoACleanImageLeaveTheRestOfItClean)
{
    auto& context = device->context();
    auto image = device->createImage(12, 12, 10, true);
    auto tile = device->createImage(4, 4, 10, true);
    const float nothing[4] = {0, 0, 0, 0};
    context.clear(*image, nothing);
    // A 3 x 3 grid of 4 x 4 tiles in reading order, all but the last, then the last.
    for (uint32_t k = 0; k < 8; ++k)
        ASSERT_TRUE(context.copyRegion(*image, k % 3 * 4, k / 3 * 4, *tile, 0, 0, 4, 4));
    const struct {
        uint32_t x, y, w, h;
        bool clean;
    } regions[] = {
        {8, 8, 4, 4, true},   // the last tile's place
        {7, 8, 4, 4, false},  // reaching into its left neighbour
        {8, 7, 4, 4, false},  // reaching into the one above
        {11, 11, 1, 1, true}, // its far corner
        {0, 0, 1, 1, false},  // the first tile
    };
    for (const auto& r : regions)
        EXPECT_EQ(context.holdsOnlyClear(*image, r.x, r.y, r.w, r.h), r.clean) << r.x << ", " << r.y;
    EXPECT_FALSE(context.holdsOnlyClear(*image));
    ASSERT_TRUE(context.copyRegion(*image, 8, 8, *tile, 0, 0, 4, 4));
    EXPECT_FALSE(context.holdsOnlyClear(*image, 8, 8, 4, 4));

    // Scattered copies that join nothing: past a few the image counts as written all over.
    context.clear(*image, nothing);
    EXPECT_TRUE(context.holdsOnlyClear(*image, 0, 0, 12, 12));
    for (uint32_t k = 0; k < 9; ++k)
        ASSERT_TRUE(context.copyRegion(*image, k % 3 * 4, k / 3 * 4, *tile, 0, 0, 1, 1));
    EXPECT_FALSE(context.holdsOnlyClear(*image, 3, 3, 1, 1));
    // A clear makes it clean again, and an upload writes it all.
    context.clear(*image, nothing);
    EXPECT_TRUE(context.holdsOnlyClear(*image, 3, 3, 1, 1));
    const std::vector<uint16_t> pixels(12 * 12 * 4, 0x3c00);
    context.upload(*image, pixels.data(), 12 * 8);
    EXPECT_FALSE(context.holdsOnlyClear(*image, 3, 3, 1, 1));
    context.flush();
}

// A clear to the colour an image holds only is left out; one after anything wrote the image
// is not.
TEST_F(GpuDeviceTest, AClearAfterAWriteTakesEffectWhereARepeatedOneHasNothingToDo)
{
    auto& context = device->context();
    auto image = device->createImage(4, 4, 10, true);
    auto other = device->createImage(4, 4, 10, true);
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1};
    const uint16_t one = 0x3c00, zero = 0;
    auto allRed = [&] {
        std::vector<uint16_t> pixels(4 * 4 * 4);
        context.readBack(*image, pixels.data(), 4 * 8);
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != one || pixels[i + 1] != zero || pixels[i + 2] != zero || pixels[i + 3] != one)
                return false;
        return true;
    };
    context.clear(*other, blue);
    const std::vector<uint16_t> greens(4 * 4 * 4, one);
    const std::function<void()> writes[] = {
        [&] { context.copyRegion(*image, 1, 1, *other, 0, 0, 2, 2); },
        [&] { context.upload(*image, greens.data(), 4 * 8); },
    };
    for (const auto& write : writes) {
        context.clear(*image, red);
        context.clear(*image, red);
        EXPECT_TRUE(allRed());
        write();
        EXPECT_FALSE(allRed());
        context.clear(*image, red);
        EXPECT_TRUE(allRed());
    }
    // An image let go with its clear still waiting never got it: taken from the pool again,
    // it must not pass for holding that clear.
    context.upload(*image, greens.data(), 4 * 8);
    context.clear(*image, red);
    image.reset();
    context.flush();
    image = device->createImage(4, 4, 10, true);
    context.clear(*image, red);
    EXPECT_TRUE(allRed());
}

// A clear, and a copy of a whole picture, are recorded only when they are needed: whatever
// reads the picture afterwards must still see them, and a copy must keep what the original
// held when it was copied, whatever is done to either after.
TEST_F(GpuDeviceTest, ClearsAndCopiesShowInEveryLaterUseOfThePicture)
{
    auto& context = device->context();
    // Rows of 64 bytes: the software device's images then have no padding between rows and
    // uploads can write them in place.
    constexpr uint32_t kW = 8, kH = 4;
    constexpr uint16_t one = 0x3c00;
    using Texel = std::array<uint16_t, 4>;
    const Texel red{one, 0, 0, one}, green{0, one, 0, one}, blue{0, 0, one, one};
    const float redColour[4] = {1, 0, 0, 1}, greenColour[4] = {0, 1, 0, 1};
    auto a = device->createImage(kW, kH, 10, true);
    auto b = device->createImage(kW, kH, 10, true);
    auto c = device->createImage(kW, kH, 10, true);
    auto filled = [&](const Texel& t) { return std::vector<Texel>(kW * kH, t); };
    auto read = [&](Platform::GpuImage& image) {
        std::vector<Texel> texels(kW * kH);
        context.readBack(image, texels.data(), kW * 8);
        return texels;
    };
    auto withCorner = [&](const Texel& rest, const Texel& corner) {
        auto texels = filled(rest);
        for (int y = 1; y < 3; ++y)
            for (int x = 1; x < 3; ++x)
                texels[size_t(y * kW + x)] = corner;
        return texels;
    };
    const std::vector<Texel> blues = filled(blue), reds = filled(red);
    // b green with a blue corner copied from a, both recorded and waiting; c red.
    auto blueCornerRecordedOnGreen = [&] {
        context.upload(*a, blues.data(), kW * 8);
        context.upload(*c, reds.data(), kW * 8);
        context.clear(*b, greenColour);
        context.copyRegion(*b, 1, 1, *a, 0, 0, 2, 2);
    };
    struct Case {
        const char* what;
        std::function<void()> run;
        Platform::GpuImage& read;
        std::vector<Texel> expected;
    };
    const Case cases[] = {
        {"cleared, then read back", [&] { context.clear(*a, redColour); }, *a, filled(red)},
        {"cleared, then partly copied into",
            [&] {
                context.clear(*b, greenColour);
                context.clear(*a, redColour);
                context.copyRegion(*a, 1, 1, *b, 0, 0, 2, 2);
            },
            *a, withCorner(red, green)},
        {"cleared, then wholly copied into",
            [&] {
                context.clear(*b, greenColour);
                context.clear(*a, redColour);
                context.copyRegion(*a, 0, 0, *b, 0, 0, kW, kH);
            },
            *a, filled(green)},
        {"cleared, then uploaded",
            [&] {
                context.clear(*a, redColour);
                context.upload(*a, blues.data(), kW * 8);
            },
            *a, blues},
        {"copied whole while cleared, then the original cleared again",
            [&] {
                context.clear(*a, redColour);
                context.copyRegion(*b, 0, 0, *a, 0, 0, kW, kH);
                context.clear(*a, greenColour);
            },
            *b, filled(red)},
        {"partly copied out while cleared",
            [&] {
                context.upload(*b, blues.data(), kW * 8);
                context.clear(*a, redColour);
                context.copyRegion(*b, 1, 1, *a, 0, 0, 2, 2);
            },
            *b, withCorner(blue, red)},
        {"copied whole, then the original written",
            [&] {
                context.upload(*a, blues.data(), kW * 8);
                context.copyRegion(*b, 0, 0, *a, 0, 0, kW, kH);
                context.clear(*a, redColour);
                context.copyRegion(*a, 1, 1, *b, 0, 0, 2, 2);
            },
            *b, blues},
        {"a copy of a copy, the first copy written in part",
            [&] {
                context.upload(*a, blues.data(), kW * 8);
                context.copyRegion(*b, 0, 0, *a, 0, 0, kW, kH);
                context.copyRegion(*c, 0, 0, *b, 0, 0, kW, kH);
                context.clear(*a, greenColour);
                context.copyRegion(*c, 1, 1, *a, 0, 0, 2, 2);
            },
            *c, withCorner(blue, green)},
        // An upload may write an image's memory at once: never under a command still waiting
        // to read it, nor under a copy still waiting to be made of it.
        {"copied in part, then the original uploaded",
            [&] {
                context.upload(*a, blues.data(), kW * 8);
                context.clear(*b, greenColour);
                context.copyRegion(*b, 1, 1, *a, 0, 0, 2, 2);
                context.upload(*a, reds.data(), kW * 8);
            },
            *b, withCorner(green, blue)},
        // A copy between pictures in memory may be made at once: never under a command still
        // waiting to read or write either of them.
        {"copied in part, then the original copied into",
            [&] {
                blueCornerRecordedOnGreen();
                context.copyRegion(*a, 0, 0, *c, 0, 0, kW, kH - 1);
            },
            *b, withCorner(green, blue)},
        {"copied into after a recorded clear, then copied into again",
            [&] {
                blueCornerRecordedOnGreen();
                context.copyRegion(*b, 0, 0, *c, 0, 0, kW, 1);
                context.copyRegion(*b, 0, 3, *c, 0, 0, kW, 1);
            },
            *b,
            [&] {
                auto texels = withCorner(green, blue);
                for (uint32_t x = 0; x < kW; ++x)
                    texels[x] = texels[3 * kW + x] = red;
                return texels;
            }()},
        {"copied whole, then the original uploaded",
            [&] {
                context.upload(*a, blues.data(), kW * 8);
                context.copyRegion(*b, 0, 0, *a, 0, 0, kW, kH);
                context.upload(*a, reds.data(), kW * 8);
            },
            *b, blues},
        {"copied whole, the original then let go",
            [&] {
                context.clear(*b, greenColour);
                context.copyRegion(*c, 0, 0, *b, 0, 0, 1, 1); // the clear is recorded
                auto gone = device->createImage(kW, kH, 10, true);
                context.upload(*gone, blues.data(), kW * 8);
                context.copyRegion(*b, 0, 0, *gone, 0, 0, kW, kH);
                gone.reset();
            },
            *b, blues},
    };
    for (const Case& c : cases) {
        c.run();
        EXPECT_EQ(read(c.read), c.expected) << c.what;
    }
}

// A large copy between pictures in memory is shared by helper threads while the device runs
// what was recorded before: every row lands where it belongs, nothing outside the region is
// touched, and the work recorded before is done.
TEST_F(GpuDeviceTest, ALargeRegionCopyPutsEveryRowInPlace)
{
    auto& context = device->context();
    constexpr uint32_t kW = 1024, kH = 600;
    constexpr uint32_t dx = 3, dy = 5, sx = 7, sy = 2, w = 1000, h = 590;
    auto texelAt = [](uint32_t x, uint32_t y) { return std::array<uint16_t, 4>{uint16_t(x), uint16_t(y), 7, 9}; };
    std::vector<std::array<uint16_t, 4>> pattern(size_t(kW) * kH);
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x)
            pattern[size_t(y) * kW + x] = texelAt(x, y);
    auto source = device->createImage(kW, kH, 10, true);
    auto target = device->createImage(kW, kH, 10, true);
    context.flush(); // made in an earlier frame: no recorded command uses them now
    context.upload(*source, pattern.data(), kW * 8);
    const std::vector<std::array<uint16_t, 4>> zeros(size_t(kW) * kH);
    context.upload(*target, zeros.data(), kW * 8);
    // Work recorded before on other pictures runs on the device while the copy is made.
    auto other = device->createImage(64, 64, 10, true);
    auto dot = device->createImage(1, 1, 10, true);
    context.upload(*dot, pattern.data(), 8);
    const float green[4] = {0, 1, 0, 1};
    context.clear(*other, green);
    ASSERT_TRUE(context.copyRegion(*other, 0, 0, *dot, 0, 0, 1, 1));
    ASSERT_TRUE(context.copyRegion(*target, dx, dy, *source, sx, sy, w, h));
    std::vector<std::array<uint16_t, 4>> otherTexels(64 * 64);
    context.readBack(*other, otherTexels.data(), 64 * 8);
    EXPECT_EQ(otherTexels[0], texelAt(0, 0));
    EXPECT_EQ(otherTexels[64 * 64 - 1], (std::array<uint16_t, 4>{0, 0x3c00, 0, 0x3c00}));
    std::vector<std::array<uint16_t, 4>> got(size_t(kW) * kH);
    context.readBack(*target, got.data(), kW * 8);
    size_t wrong = 0;
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) {
            const bool inside = x >= dx && x < dx + w && y >= dy && y < dy + h;
            const auto expected = inside ? texelAt(x - dx + sx, y - dy + sy) : std::array<uint16_t, 4>{};
            wrong += got[size_t(y) * kW + x] != expected;
        }
    EXPECT_EQ(wrong, 0u);
}

} // namespace

// A large picture is cleared by another route than a small one; both leave the same bytes,
// in every format the program clears, and the last of two clears wins.
TEST_F(GpuDeviceTest, LargeAndSmallPicturesClearToTheSameBytes)
{
    using namespace Platform::GpuFormat;
    auto& context = device->context();
    const float first[4] = {0.25f, 0.5f, 1.5f, -1.0f};
    const float colour[4] = {0.3f, 1.0f / 3.0f, 2.0f, 0.7f};
    const struct {
        int format;
        uint32_t bytes; // per texel
    } cases[] = {{kRGBA16F, 8}, {kRGBA32F, 16}, {kRG32F, 8}, {kR32F, 4}, {kRGBA8, 4}, {kBGRA8, 4}};
    constexpr uint32_t kWidth = 512, kHeight = 300;
    for (const auto& c : cases) {
        auto small = device->createImage(1, 1, c.format, true);
        auto large = device->createImage(kWidth, kHeight, c.format, true);
        std::vector<uint8_t> expected(c.bytes), got(size_t(kWidth) * kHeight * c.bytes);
        context.clear(*small, colour);
        context.readBack(*small, expected.data(), c.bytes);
        context.clear(*large, first);
        context.readBack(*large, got.data(), kWidth * c.bytes);
        context.clear(*large, colour);
        context.readBack(*large, got.data(), kWidth * c.bytes);
        size_t differing = 0;
        for (size_t at = 0; at < got.size(); at += c.bytes)
            differing += !std::equal(expected.begin(), expected.end(), got.begin() + std::ptrdiff_t(at));
        EXPECT_EQ(differing, 0u) << "format " << c.format;
    }
}
