/*
 * Checks the service that owns the shared drawing resources, the fixed noise data behind two of
 * its images, and the transitions made from mask images. The fixture writes a style file and
 * acquires the settings, and each service test then keeps the resource service alive for one inner
 * block with a ServiceHolder. The noise values and the band constants are plain functions, so
 * their tests run without the GPU fixture. The last test joins the two sides: it computes the
 * expected coverage from the same constants and compares it with the pixels read back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "media/DrawTestSupport.h"
#include "media/GpuTestSupport.h"
#include "media/ImageService.h"
#include "media/PixelFormat.h"
#include "resource/NoiseImage.h"
#include "resource/ResourceService.h"
#include "resource/TransitionImageMask.h"
#include "system/SettingService.h"

namespace {

using Resource::NoiseImage;
using Resource::ResourceService;

TEST(NoiseImage, RampHoldsEveryValueOnceAndBothImagesAreFixed)
{
    auto ramp = NoiseImage::shuffledRamp();
    ASSERT_EQ(ramp.size(), 65536u);
    EXPECT_EQ(ramp, NoiseImage::shuffledRamp());
    EXPECT_FALSE(std::is_sorted(ramp.begin(), ramp.end()));
    std::sort(ramp.begin(), ramp.end());
    // After sorting, entry i must be the middle of the i-th of 65536 equal steps, so 0 and 1
    // themselves do not occur. Exact comparison works because i + 0.5 fits a float and dividing by
    // a power of two loses nothing.
    for (size_t i = 0; i < ramp.size(); ++i)
        ASSERT_EQ(ramp[i], (static_cast<float>(i) + 0.5f) / 65536.0f) << i;

    auto noise = NoiseImage::smoothedNoise();
    EXPECT_EQ(noise, NoiseImage::smoothedNoise());
    // The extremes must land on both ends of the range, so the smoothed values have been stretched
    // back to a full width of 1.
    const auto [low, high] = std::minmax_element(noise.begin(), noise.end());
    EXPECT_FLOAT_EQ(*low, -0.5f);
    EXPECT_FLOAT_EQ(*high, 0.5f);
    // Smoothed: neighbours differ far less than independent values would.
    double step = 0;
    // Only the 255 pairs inside a row are compared, so the jump from one row's end to the next
    // row's start does not count. Independent uniform values over a range of 1 would differ by 1/3
    // on average, well above the limit of 0.2.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 255; ++x)
            step += std::abs(noise[y * 256 + x + 1] - noise[y * 256 + x]);
    EXPECT_LT(step / (256 * 255), 0.2);
}

class ResourceServiceTest : public GpuTest::Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        std::string install = DrawTest::Environment::folder + "/assets";
        std::filesystem::create_directories(install);
        // The file has to exist before the settings are acquired. It has no Log key, and the font
        // check in the first service test relies on that.
        FilesTest::writeBytes(install + "/style.conf",
            "[Layout]\r\nSettingItemHeight=20\r\nExplorerHeaderHeight=18\r\nListItemHeight=16\r\n"
            "[Font]\r\nDefaultFamily=DejaVu Sans\r\nControl=12\r\n");
        Setting::SettingService::acquire();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the settings go before the GPU fixture they were acquired on
        // top of.
        Setting::SettingService::release();
        Fixture::TearDown();
    }
};

TEST_F(ResourceServiceTest, BuildsItsTablesAndMakesLazyPartsOnce)
{
    {
        // The inner block ends the life of the service, so that the check after it can see what
        // its destruction leaves behind.
        System::ServiceHolder<ResourceService> holder{u"", u""};
        ResourceService& resources = ResourceService::Get();

        auto& shaders = resources.shaders();
        for (size_t i = 0; i < Shader::ShaderSetNames::kImageCount; ++i)
            EXPECT_TRUE(shaders.image(i).isLoaded()) << i;
        EXPECT_EQ(shaders.image(11).getDrawKind(), Media::PixelShader::DrawKind::Textured);
        EXPECT_EQ(shaders.image(23).getDrawKind(), Media::PixelShader::DrawKind::Textured);
        EXPECT_EQ(shaders.image(3).getDrawKind(), Media::PixelShader::DrawKind::Position);
        for (size_t i = 0; i < Shader::ShaderSetNames::kComputeCount; ++i)
            EXPECT_TRUE(shaders.compute(i).isLoaded()) << i;
        // The vertex lists hold a pointer to the service's own tables, not a copy. It must be
        // cleared when the service goes, or later drawing would follow a dangling pointer.
        EXPECT_EQ(Media::VertexList::getDrawingSets(), &shaders.drawingSets());
        EXPECT_EQ(shaders.drawingSets().pixel[1][3], &shaders.draw3D().pixel[9]);
        EXPECT_EQ(shaders.draw3D().strip40.getStride(), 40u);

        EXPECT_EQ(resources.transitionList().entries().size(), 7u);
        EXPECT_FALSE(resources.figureList().entries().empty());

        // The small control font follows the control font.
        const auto& small = resources.font(ResourceService::kFontControlSmall);
        // The size is 0.8 of the control font's: 12 * 0.8 = 9.6.
        EXPECT_FLOAT_EQ(small.getSize(), 9.6f);
        EXPECT_EQ(small.getName(), u"DejaVu Sans");
        EXPECT_THROW(resources.font(ResourceService::kFontLog).get(), std::runtime_error);

        // Two workers asking at once share one image.
        EXPECT_FALSE(resources.noiseImagesCreated());
        // Each thread writes its own element and both are joined before the comparison, so the
        // array needs no lock.
        Media::ResourceBuffer* seen[2] = {};
        std::thread a([&] { seen[0] = &resources.smoothedNoiseImage(); });
        std::thread b([&] { seen[1] = &resources.smoothedNoiseImage(); });
        a.join();
        b.join();
        EXPECT_EQ(seen[0], seen[1]);

        Media::ResourceBuffer& ramp = resources.shuffledRampImage();
        ASSERT_EQ(ramp.getFormat(), NoiseImage::kFormat);
        std::vector<float> back(65536);
        // A row is 256 floats of 4 bytes, which gives the pitch of 1024.
        ramp.readBack(back.data(), 1024);
        EXPECT_EQ(back, NoiseImage::shuffledRamp());
    }
    EXPECT_EQ(Media::VertexList::getDrawingSets(), nullptr);
}

TEST(TransitionImageMask, BandAndAspectConstants)
{
    using Resource::TransitionImageMask;
    // Half the width of the soft band. The cases fit (blur + 16) / 384, so the band keeps some
    // width at blur 0, and blur 368 gives 384 / 384 = 1.
    const float g = 16.0f / 384.0f;
    struct Case {
        float progress;
        int blur;
        float limitMin, limitMax;
    } cases[] = {
        {0.0f, 0, 1.0f, 1.0f + 2 * g},         // above every value: nothing covered
        {1.0f, 0, -2 * g, 0.0f},               // below every value: all covered
        {0.5f, 0, 0.5f - g, 0.5f + g},
        {0.5f, 368, -0.5f, 1.5f},              // g = 1
    };
    // The cases fit limitMin = 1 - progress * (1 + 2g) and limitMax = limitMin + 2g. At progress
    // 0.5 and g = 1 that is 1 - 0.5 * 3 = -0.5, and 1.5 for the upper limit.
    for (const Case& c : cases) {
        const auto k = TransitionImageMask::constants(10, 10, 10, 10, c.progress, c.blur, false);
        EXPECT_NEAR(k.limitMin, c.limitMin, 1e-6) << c.progress << " " << c.blur;
        EXPECT_NEAR(k.limitMax, c.limitMax, 1e-6) << c.progress << " " << c.blur;
    }
    // With the last flag set, one axis is scaled by the ratio of the two aspects and the other
    // stays at 1. Aspect 2 against 1 halves the second axis, and 2 against 4 halves the first.
    // With the flag off there is no scaling.
    auto tall = TransitionImageMask::constants(200, 100, 100, 100, 0.5f, 0, true);
    EXPECT_FLOAT_EQ(tall.scale[0], 1.0f);
    EXPECT_FLOAT_EQ(tall.scale[1], 0.5f);
    auto wide = TransitionImageMask::constants(200, 100, 400, 100, 0.5f, 0, true);
    EXPECT_FLOAT_EQ(wide.scale[0], 0.5f);
    EXPECT_FLOAT_EQ(wide.scale[1], 1.0f);
    EXPECT_FLOAT_EQ(TransitionImageMask::constants(200, 100, 400, 100, 0.5f, 0, false).scale[0], 1.0f);
}

TEST_F(ResourceServiceTest, ImageEntriesCoverDarkPartsFirst)
{
    const std::string folder = DrawTest::Environment::folder + "/masks";
    std::filesystem::create_directories(folder);
    // The image service is needed for savePng and for loading the mask, so it is acquired before
    // the resource service and released after the holder has gone.
    Media::ImageService::acquire();
    // A ramp from black on the left to nearly white on the right.
    constexpr int W = 64, H = 4;
    auto ramp = Media::ImageBuffer::makeShared(Media::PixelFormat::kBGRA8, W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int c = 0; c < 4; ++c)
                ramp->row(y)[x * 4 + c] = static_cast<uint8_t>(c == 3 ? 255 : x * 4);
    Media::ImageService::Get().savePng(*ramp, FilesTest::wide(folder + "/ramp.png"));
    {
        System::ServiceHolder<ResourceService> holder{u"", FilesTest::wide(folder)};
        const auto& list = ResourceService::Get().transitionList();
        ASSERT_EQ(list.entries().size(), 8u);
        const auto& entry = list.entries()[7];
        EXPECT_EQ(entry.name, u"ramp");
        for (float p : {0.0f, 0.3f, 0.5f, 0.7f, 1.0f}) {
            auto mask = entry.createImage(W, H, p, 0, false);
            ASSERT_TRUE(mask);
            const auto pixels = readPixels(*mask);
            const auto k = Resource::TransitionImageMask::constants(W, H, W, H, p, 0, false);
            for (int x = 0; x < W; ++x) {
                // Brightness is inverted, so dark pixels have the high values that the falling
                // band passes first. At progress 0.5 and x = 32, m is 1 - 128 / 255 = 0.498 and
                // the band runs from 0.458 to 0.542, so a is about 0.476 and the smooth step a * a
                // * (3 - 2 * a) gives about 0.46. Row 0 is enough, because all rows of the ramp
                // are alike.
                const float m = 1.0f - static_cast<float>(x * 4) / 255.0f;
                const float a = std::clamp((m - k.limitMin) / (k.limitMax - k.limitMin), 0.0f, 1.0f);
                ASSERT_NEAR(pixels[x][3], a * a * (3 - 2 * a), 0.01) << p << " at " << x;
            }
        }
        // The same entry gave images just before, so a null result now shows that it reads the
        // file again for each image.
        FilesTest::writeBytes(folder + "/ramp.png", "damaged");
        EXPECT_FALSE(entry.createImage(W, H, 0.5f, 0, false));
    }
    Media::ImageService::release();
}

} // namespace
