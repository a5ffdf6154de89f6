#include "FilterTestSupport.h"

#include <array>

#include "effect/filter/BlurFilter.h"

namespace {

using namespace FilterTest;

class BlurFilterTest : public Fixture {};

TEST_F(BlurFilterTest, DirectionalBlurDownGrowsOnlyTopAndBottomAndMatchesItsWeights)
{
    const Picture input = noisy(12, 10);
    const auto result = runOne("effect.name=方向ブラー\n範囲=20\n角度=0\n", input);
    ASSERT_TRUE(result.picture);
    EXPECT_EQ(result.image.width, 12u);
    EXPECT_EQ(result.image.height, 50u);

    // A short blur against the weights 1 - i^2 / N^2 along the column (N = 6, one row a sample).
    const auto shortBlur = runOne("effect.name=方向ブラー\n範囲=6\n角度=0\n", input);
    const int n = 6;
    Picture expected(12, 22);
    for (uint32_t y = 0; y < expected.height; ++y)
        for (uint32_t x = 0; x < expected.width; ++x) {
            Pixel sum{};
            float weights = 0;
            for (int i = -(n - 1); i < n; ++i) {
                const float w = 1.0f - float(i * i) / float(n * n);
                // Positions truncate toward zero: -0.5 reads row 0.
                const Pixel p = texel(input, x, int64_t(float(y) + 0.5f - 6.0f + float(i)));
                for (int c = 0; c < 4; ++c)
                    sum[c] += w * p[c];
                weights += w;
            }
            for (int c = 0; c < 4; ++c)
                expected.at(x, y)[c] = sum[c] / weights;
        }
    EXPECT_TRUE(same(shortBlur.image, expected, kPasses));
}

TEST_F(BlurFilterTest, RangeZeroGivesACopyNotTheInput)
{
    const Picture input = noisy(9, 7);
    for (const char* section : {"effect.name=方向ブラー\n範囲=0\n", "effect.name=放射ブラー\n範囲=0\n"}) {
        FilterHarness::Chain chain;
        chain.add(section);
        auto buffer = FilterHarness::upload(input);
        const Media::ResourceBuffer* address = buffer.get();
        auto output = chain.run(std::move(buffer));
        ASSERT_TRUE(output);
        EXPECT_NE(output.get(), address) << section;
        EXPECT_TRUE(same(FilterHarness::readBack(*output), input, kOnePass)) << section;
    }
}

TEST_F(BlurFilterTest, RadialBlurMatchesItsSamplesAndKeepsTheInputInPlace)
{
    const Picture input = noisy(16, 12);
    const auto blur = defaultEffect<Effect::BlurFilter>(u"放射ブラー");
    // A centre 3 px right of the middle: the picture grows unevenly, and the centre offsets
    // move by half the uneven part.
    std::array<float, 2> pair{0, 0};
    auto out = blur->radialBlur(*FilterHarness::upload(input), pair, 30.0f, 3.0f, 0.0f, false);
    const float w = 16, h = 12, cx = 11, cy = 6, k = 100.0f / 70.0f;
    const int64_t left = std::min<int64_t>(int64_t(cx - k * cx - 0.5f), 0);
    const int64_t top = std::min<int64_t>(int64_t(cy - k * cy - 0.5f), 0);
    const int64_t right = std::max<int64_t>(int64_t(cx - (cx - w) * k + 0.5f), 16);
    const int64_t bottom = std::max<int64_t>(int64_t(cy - (cy - h) * k + 0.5f), 12);
    ASSERT_EQ(out->getWidth(), uint32_t(right - left));
    ASSERT_EQ(out->getHeight(), uint32_t(bottom - top));
    EXPECT_FLOAT_EQ(pair[0], -float(right - 16 + left) * 0.5f);
    EXPECT_FLOAT_EQ(pair[1], -float(bottom - 12 + top) * 0.5f);
    EXPECT_NE(pair[0], 0.0f);

    const int64_t gx = std::max(std::llabs(left), std::llabs(right - 16));
    const int64_t gy = std::max(std::llabs(top), std::llabs(bottom - 12));
    const double mx = double(std::min<int64_t>(gx, 16)), my = double(std::min<int64_t>(gy, 12));
    const int n = std::max(10, int(std::sqrt(mx * mx + my * my)));
    const float step = 30.0f * 0.01f / float(n);
    const Picture actual = FilterHarness::readBack(*out);
    int misses = 0;
    for (uint32_t y = 0; y < actual.height; ++y)
        for (uint32_t x = 0; x < actual.width; ++x) {
            const float px = float(x) + 0.5f + float(left), py = float(y) + 0.5f + float(top);
            Pixel sum{};
            for (int i = 0; i < n; ++i) {
                const Pixel p = texel(input, int64_t(px + float(i) * step * (cx - px)),
                    int64_t(py + float(i) * step * (cy - py)));
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] / float(n);
            }
            misses += !near(actual.at(x, y), sum, kPasses);
        }
    // A sample exactly on a texel boundary may truncate either way in single precision.
    EXPECT_LE(misses, int(actual.pixels.size() / 100));
}

TEST_F(BlurFilterTest, FilterCorrectsTheSectionsCentreOffsets)
{
    const auto result = runOne("effect.name=放射ブラー\n範囲=30\nX=3\n", noisy(16, 12));
    ASSERT_TRUE(result.picture);
    EXPECT_NE(result.placement.centreX, 0.0f);
    EXPECT_EQ(result.placement.centreY, 0.0f);
}

} // namespace
