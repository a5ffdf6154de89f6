/*
 * Renders transition wipes and blurs on the GPU, reads the result back and judges it by its alpha
 * channel, which holds the share of each pixel that is revealed. The wipe tests go through the
 * transition list and check positions, averages or edge width, while the blur tests call the
 * filter directly and compare with fixed numbers or with a CPU model built from box passes. One
 * GPU environment serves the whole suite. The effect service is set up anew for each test, and a
 * test also fails if it raises validation messages.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "RegistrySupport.h"
#include "effect/filter/AngleClipFilter.h"
#include "effect/filter/BokashiFilter.h"
#include "effect/filter/LineClipFilter.h"
#include "media/Direct2DService.h"
#include "media/GpuTestSupport.h"
#include "resource/TransitionList.h"

namespace {

// The wipes that cut with the clipping filters, reaching them through the registry.
class TransitionWipeTest : public RegistryTest::RegistryFolder {
protected:
    static void SetUpTestSuite()
    {
        gpu = new GpuTest::Environment();
        Media::Direct2DService::acquire();   // shape wipes draw their outline
    }
    static void TearDownTestSuite()
    {
        // Undoes SetUpTestSuite in reverse, so the Direct2D service is released while the GPU
        // environment it was acquired under still exists.
        Media::Direct2DService::release();
        delete gpu;
        gpu = nullptr;
    }
    void SetUp() override
    {
        RegistryFolder::SetUp();
        // The catalogue lists just the three filters these tests reach; a test that needs another
        // filter has to add its kind here.
        Effect::EffectService::acquire(Effect::EffectCatalogue{&Effect::AngleClipFilter::kind,
            &Effect::LineClipFilter::kind, &Effect::BokashiFilter::kind});
        running = true;
        // The count is kept as a baseline, so messages raised before this point are not charged to
        // this test.
        messagesBefore = Media::Direct3DService::Get().device().validationMessageCount();
    }
    void TearDown() override
    {
        // The base teardown runs before the count is read, so messages it causes count too; the
        // flush then submits work still pending in the context.
        RegistryFolder::TearDown();
        auto& device = Media::Direct3DService::Get();
        device.context().flush();
        EXPECT_EQ(device.device().validationMessageCount(), messagesBefore) << "Vulkan validation messages";
    }

    const Resource::TransitionEntry& entry(const std::u16string& name) const
    {
        // The name has to be in the list, because the index found is used without a check for a
        // miss.
        return list.entries()[static_cast<size_t>(list.findIndex(name))];
    }
    static std::vector<float> alpha(const Media::ResourceBuffer& image)
    {
        // A pixel is four 16-bit halves, hence the row pitch of w * 8 bytes, and alpha is every
        // fourth value starting at 3. A 64 x 32 image gives 8192 halves and 2048 alphas, row by
        // row.
        const uint32_t w = image.getWidth(), h = image.getHeight();
        std::vector<uint16_t> halves(size_t(w) * h * 4);
        image.readBack(halves.data(), w * 8);
        std::vector<float> out;
        for (size_t i = 3; i < halves.size(); i += 4)
            out.push_back(GpuTest::halfToFloat(halves[i]));
        return out;
    }
    static double mean(const std::vector<float>& values)
    {
        // For a wipe the mean alpha is the revealed share of the picture. The list must not be
        // empty, or the division gives NaN.
        double sum = 0;
        for (float v : values)
            sum += v;
        return sum / static_cast<double>(values.size());
    }

    static inline GpuTest::Environment* gpu = nullptr;
    Resource::TransitionList list{u""};
    uint32_t messagesBefore = 0;
};


TEST_F(TransitionWipeTest, CutsRevealWholeColumnsAndRowsAsTheProgressRuns)
{
    // Quarter steps of 64 and 32 put the line on whole pixels. At p = 0.25 it stands at column 16:
    // pixel 15 has its centre at 15.5 and is revealed, pixel 16 at 16.5 is not.
    constexpr uint32_t W = 64, H = 32;
    for (float p : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        auto across = entry(u"ワイプ(横)").createImage(W, H, p, 0, false);
        auto down = entry(u"ワイプ(縦)").createImage(W, H, p, 0, false);
        ASSERT_TRUE(across && down);
        const auto a = alpha(*across), d = alpha(*down);
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x) {
                // The line lies on a pixel boundary, so its one-pixel soft edge ends there.
                ASSERT_NEAR(a[y * W + x], x + 0.5f < p * W ? 1.0f : 0.0f, 1e-3) << p << " at " << x;
                ASSERT_NEAR(d[y * W + x], y + 0.5f < p * H ? 1.0f : 0.0f, 1e-3) << p << " at " << y;
            }
    }
}

TEST_F(TransitionWipeTest, ClockRevealsClockwiseFromTwelve)
{
    constexpr uint32_t S = 64;
    const auto& clock = entry(u"ワイプ(時計)");
    EXPECT_EQ(mean(alpha(*clock.createImage(S, S, 0.0f, 0, false))), 0.0);
    EXPECT_EQ(mean(alpha(*clock.createImage(S, S, 1.0f, 0, false))), 1.0);

    // Starting from zeros lets the first step pass trivially. The progress values below must stay
    // in ascending order, since each image is compared with the one before it.
    std::vector<float> before(S * S, 0.0f);
    for (float p : {0.125f, 0.25f, 0.5f, 0.75f, 0.875f}) {
        const auto now = alpha(*clock.createImage(S, S, p, 0, false));
        EXPECT_NEAR(mean(now), p, 0.02) << p;
        // What was revealed stays revealed.
        for (size_t i = 0; i < now.size(); ++i)
            ASSERT_GE(now[i] + 1e-3f, before[i]) << p << " at " << i;
        before = now;
        // The points probed at a quarter turn are the middles of three quadrants, well away from
        // the cutting edges, so soft edge pixels cannot disturb them.
        auto at = [&](uint32_t x, uint32_t y) { return now[y * S + x]; };
        if (p == 0.25f) {
            EXPECT_NEAR(at(48, 16), 1.0f, 1e-3);   // upper right: from twelve to three
            EXPECT_NEAR(at(16, 16), 0.0f, 1e-3);
            EXPECT_NEAR(at(48, 48), 0.0f, 1e-3);
        }
    }
    // A soft edge widens the fade but keeps the revealed share.
    EXPECT_NEAR(mean(alpha(*clock.createImage(S, S, 0.5f, 8, false))), 0.5, 0.02);
}

// An opaque white square of the size, in the working format.
Media::ResourceBufferPtr opaque(uint32_t w, uint32_t h)
{
    auto image = std::make_unique<Media::ResourceBuffer>(w, h);
    const float white[4] = {1, 1, 1, 1};
    image->clear(white);
    return image;
}

TEST_F(TransitionWipeTest, BlurPassesFollowTheEdgeModes)
{
    auto bokashi = Effect::EffectService::get()->getDefaultEffect<Effect::BokashiFilter>(u"ぼかし");
    auto same = opaque(8, 8);
    // The address is noted before the move empties the pointer. A blur of size 0 must hand back
    // that very buffer, not a copy.
    Media::ResourceBuffer* raw = same.get();
    EXPECT_EQ(bokashi->blur(std::move(same), 0, 0.0f, 0).get(), raw);

    // A size is split into two passes per axis, the larger half first. Size 3 gives radii 2 and 1,
    // so mode 0 grows each axis by 4 + 2, from 16 to 22. The corner keeps 1/5 and then 1/3 of the
    // alpha per axis, 1/15 in all, and 1/225 over both axes.
    struct Case {
        int32_t size;
        float aspect;
        int32_t mode;
        uint32_t width, height;
        float corner;   // alpha of the top-left pixel
    } cases[] = {
        {1, 0.0f, 0, 18, 18, 1.0f / 9.0f},    // grown by one on each side; only one of 3 x 3 inside
        {1, 1.0f, 0, 18, 16, 1.0f / 3.0f},    // no vertical pass
        {1, -1.0f, 0, 16, 18, 1.0f / 3.0f},   // no horizontal pass
        {3, 0.0f, 7, 22, 22, 1.0f / 225.0f},  // unknown modes grow; passes of 2 and 1 per axis
        {1, 0.0f, 1, 16, 16, 4.0f / 9.0f},    // outside counts as transparent
        {5, 0.0f, 2, 16, 16, 1.0f},           // the edge repeats: stays opaque
    };
    for (const Case& c : cases) {
        auto out = bokashi->blur(opaque(16, 16), c.size, c.aspect, c.mode);
        ASSERT_EQ(out->getWidth(), c.width) << c.size << " " << c.mode;
        ASSERT_EQ(out->getHeight(), c.height);
        const auto a = alpha(*out);
        EXPECT_NEAR(a[0], c.corner, 2e-3) << c.size << " " << c.aspect << " " << c.mode;
        // The middle pixel must see only opaque source. In the 22 x 22 case it is pixel 11, which
        // is source position 8, and a total reach of 3 covers 5 to 11, inside 0 to 15.
        EXPECT_NEAR(a[(c.height / 2) * c.width + c.width / 2], 1.0f, 2e-3);
    }
}

// The four box passes on the CPU: one channel, w x h, row by row.
struct Plane {
    int w, h;
    std::vector<float> v;
    // Does no range check; boxPass skips positions outside the plane before it calls this.
    float at(int x, int y) const { return v[static_cast<size_t>(y * w + x)]; }
};

// Averages 2 * r + 1 neighbours along one axis, 0 being horizontal and 1 vertical. Mode 0
// lengthens that axis by 2 * r, mode 2 repeats the edge pixel, and other modes keep the size and
// let the outside count as zero.
Plane boxPass(const Plane& in, int axis, int r, int mode)
{
    const int grow = mode == 0 ? 2 * r : 0;
    Plane out{in.w + (axis == 0 ? grow : 0), in.h + (axis == 1 ? grow : 0), {}};
    out.v.resize(static_cast<size_t>(out.w * out.h));
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            const int n = axis == 0 ? x : y, length = axis == 0 ? in.w : in.h;
            float sum = 0;
            // In mode 0 the output starts r pixels before the source, so output n is centred on
            // source n - r. With r = 2 and length 12 the output has 16 pixels: pixel 0 reads -4 to
            // 0 and pixel 15 reads 11 to 15, each finding one source pixel.
            for (int k = (mode == 0 ? n - 2 * r : n - r); k <= (mode == 0 ? n : n + r); ++k) {
                int kk = mode == 2 ? std::clamp(k, 0, length - 1) : k;
                if (kk < 0 || kk >= length || (axis == 0 ? y : x) >= (axis == 0 ? in.h : in.w))
                    continue;
                sum += axis == 0 ? in.at(kk, y) : in.at(x, kk);
            }
            // The divisor is the full window even where positions were skipped, which is what
            // makes the outside act as transparent. With r = 1 in mode 1, an opaque row starts
            // with 2/3.
            out.v[static_cast<size_t>(y * out.w + x)] = sum / static_cast<float>(2 * r + 1);
        }
    return out;
}

TEST_F(TransitionWipeTest, LongBlursRunOnLinesWithTheSameResult)
{
    auto bokashi = Effect::EffectService::get()->getDefaultEffect<Effect::BokashiFilter>(u"ぼかし");
    constexpr int W = 12, H = 10;
    Plane source{W, H, {}};
    // Multiplying by 37 modulo 11 makes neighbours jump (0, 0.4, 0.8, 0.1 and so on), so a shifted
    // or wrongly weighted window shows up. All four channels get the same value, so checking alpha
    // is enough.
    for (int i = 0; i < W * H; ++i)
        source.v.push_back(static_cast<float>((i * 37) % 11) / 10.0f);
    for (int mode : {0, 1, 2})
        for (int size : {99, 100}) {   // radius sums 198 on pixel shaders, 200 on compute shaders
            std::vector<uint16_t> halves;
            for (float a : source.v)
                for (int c = 0; c < 4; ++c)
                    halves.push_back(GpuTest::floatToHalf(a));
            auto image = std::make_unique<Media::ResourceBuffer>(0, 0);
            image->assignPixels(10, W, H, halves.data(), W * 8);
            auto out = bokashi->blur(std::move(image), size, 0.0f, mode);

            Plane expected = source;
            // Each pass works on the result of the one before, with the larger half of the size
            // first: 99 gives radii 50 and 49. In mode 0 the plane grows on the way, from 12 x 10
            // to 210 x 208.
            for (auto [axis, r] : {std::pair{1, size - size / 2}, {0, size - size / 2}, {1, size / 2}, {0, size / 2}})
                expected = boxPass(expected, axis, r, mode);
            ASSERT_EQ(out->getWidth(), static_cast<uint32_t>(expected.w));
            ASSERT_EQ(out->getHeight(), static_cast<uint32_t>(expected.h));
            const auto a = alpha(*out);
            for (size_t i = 0; i < a.size(); ++i)
                ASSERT_NEAR(a[i], expected.v[i], 2e-3) << "mode " << mode << " size " << size << " at " << i;
        }
}

TEST_F(TransitionWipeTest, BlurredShapeWipesKeepTheirCentreAndSoftenTheEdge)
{
    const auto& circle = entry(u"ワイプ(円)");
    const auto sharp = alpha(*circle.createImage(64, 64, 0.5f, 0, false));
    const auto soft = alpha(*circle.createImage(64, 64, 0.5f, 6, false));
    EXPECT_NEAR(soft[32 * 64 + 32], 1.0f, 2e-3);
    // Blurring moves alpha across the outline but should hardly change the total, so the mean must
    // stay close to that of the sharp circle.
    EXPECT_NEAR(mean(soft), mean(sharp), 0.01);
    int partial[2] = {};
    for (size_t i = 0; i < sharp.size(); ++i) {
        // Counts pixels that are neither nearly clear nor nearly opaque, at index 0 for the sharp
        // image and 1 for the soft one. The margins of 0.05 keep rounding noise out of the count.
        partial[0] += sharp[i] > 0.05f && sharp[i] < 0.95f;
        partial[1] += soft[i] > 0.05f && soft[i] < 0.95f;
    }
    EXPECT_GT(partial[1], 3 * partial[0]);
}

TEST_F(TransitionWipeTest, WithoutTheRegisteredFiltersTheWipesFail)
{
    // TearDown still follows this test, so RegistryFolder::TearDown has to cope with stop() having
    // run already. The star is requested with an edge width of 2, the other two wipes with 0.
    stop();
    EXPECT_THROW(entry(u"ワイプ(時計)").createImage(8, 8, 0.5f, 0, false), std::runtime_error);
    EXPECT_THROW(entry(u"ワイプ(横)").createImage(8, 8, 0.5f, 0, false), std::runtime_error);
    EXPECT_THROW(entry(u"ワイプ(星型)").createImage(8, 8, 0.5f, 2, false), std::runtime_error);
}

} // namespace
