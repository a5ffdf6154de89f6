#include "FilterTestSupport.h"
#include "BoxBlurReference.h"

#include "effect/filter/BokashiFilter.h"

namespace {

using namespace FilterTest;

class BokashiFilterTest : public Fixture {};

TEST_F(BokashiFilterTest, RangeOneOnOpaqueWhiteGrowsByOneAndAveragesThreeByThree)
{
    const Pixel white{1, 1, 1, 1};
    const auto result = runOne("effect.name=ぼかし\n範囲=1\n", filled(100, 100, white));
    ASSERT_TRUE(result.picture);
    const Picture& p = result.image;
    ASSERT_EQ(p.width, 102u);
    ASSERT_EQ(p.height, 102u);
    auto grey = [](float v) { return Pixel{v, v, v, v}; };
    EXPECT_TRUE(near(p.at(0, 0), grey(1.0f / 9), kPasses));
    EXPECT_TRUE(near(p.at(1, 0), grey(2.0f / 9), kPasses));
    EXPECT_TRUE(near(p.at(1, 1), grey(4.0f / 9), kPasses));
    EXPECT_TRUE(near(p.at(51, 0), grey(1.0f / 3), kPasses));
    EXPECT_TRUE(near(p.at(51, 1), grey(2.0f / 3), kPasses));
    EXPECT_TRUE(near(p.at(50, 50), white, kPasses));
    EXPECT_TRUE(near(p.at(2, 2), white, kPasses));

    const auto fixed = runOne("effect.name=ぼかし\n範囲=1\nサイズ固定=1\n", filled(100, 100, white));
    ASSERT_EQ(fixed.image.width, 100u);
    ASSERT_EQ(fixed.image.height, 100u);
    EXPECT_TRUE(near(fixed.image.at(1, 1), white, kPasses));
    EXPECT_TRUE(near(fixed.image.at(0, 0), white, kPasses));

    const auto across = runOne("effect.name=ぼかし\n範囲=1\n縦横比=100\n", filled(100, 100, white));
    EXPECT_EQ(across.image.width, 102u);
    EXPECT_EQ(across.image.height, 100u);
}

TEST_F(BokashiFilterTest, PixelAndComputePathsMatchTheBoxReference)
{
    const auto blur = defaultEffect<Effect::BokashiFilter>(u"ぼかし");
    const Picture input = noisy(24, 16);
    // An axis of radius 3 or more runs on running sums, a shorter one sums directly (grow
    // mode both passes of the axis in one); with both axes on running sums the grow mode keeps
    // the picture between them transposed. The aspects 0.5 and -0.5 give one axis of each
    // kind either way round. Radii 3 to 9 keep the second pass's distance back in variables
    // (2, 4, 6 or 8 pixels), longer ones sum it again. The aspect shortens the vertical radius
    // by the blur's own single-precision arithmetic.
    const struct {
        int size;
        float aspect;
    } cases[] = {{3, 0.0f}, {5, 0.0f}, {5, 0.5f}, {5, -0.5f}, {7, 0.0f}, {9, 0.0f}, {11, 0.0f}, {12, 0.0f},
        {12, 0.1f}, {100, 0.01f}};
    for (int mode : {0, 1, 2})
        for (const auto& c : cases) {
            const int v = c.aspect > 0 ? int(std::trunc((1.0f - c.aspect) * float(c.size))) : c.size;
            const int h = c.aspect < 0 ? int(std::trunc((1.0f + c.aspect) * float(c.size))) : c.size;
            auto out = blur->blur(FilterHarness::upload(input), c.size, c.aspect, mode);
            EXPECT_TRUE(same(FilterHarness::readBack(*out), boxBlur(input, v, h, mode), kPasses))
                << "mode " << mode << " radii " << v << " and " << h;
        }
}

TEST_F(BokashiFilterTest, RangeZeroReturnsTheInputBufferItself)
{
    FilterHarness::Chain chain;
    chain.add("effect.name=ぼかし\n範囲=0\n");
    auto input = FilterHarness::upload(filled(8, 8, {0.5f, 0.5f, 0.5f, 1}));
    const Media::ResourceBuffer* address = input.get();
    auto output = chain.run(std::move(input));
    EXPECT_EQ(output.get(), address);
}

TEST_F(BokashiFilterTest, LightBlurOfAnOpaquePictureNeverDarkensItsTransparentMargin)
{
    // The margin a grow-mode blur adds averages in transparent pixels; in the exponential
    // domain they stand below e^1, so the logarithm must not turn them into negative colour.
    const auto result = runOne("effect.name=ぼかし\n範囲=4\n光の強さ=20\n", filled(20, 20, {0.2f, 0.2f, 0.2f, 1}));
    ASSERT_TRUE(result.picture);
    ASSERT_EQ(result.image.width, 28u);
    for (const Pixel& p : result.image.pixels)
        for (int c = 0; c < 3; ++c)
            ASSERT_GE(p[c], 0.0f);
    // Inside, away from the edge, the light blur of a flat colour is that colour.
    EXPECT_TRUE(near(result.image.at(14, 14), {0.2f, 0.2f, 0.2f, 1}, kPasses));
}

} // namespace
