/*
 * Checks the drop shadow and the bevel by running each through the harness on small generated
 * pictures and reading the pixels back. The shadow tests compare picture size, placement and a few
 * probe pixels with values worked out by hand. The bevel test instead recomputes the whole picture
 * on the CPU from the input's alpha. Colours are premultiplied throughout, so expected colours are
 * already scaled by their alpha.
 */
#include "FilterTestSupport.h"

#include <cmath>

namespace {

using namespace FilterTest;

class DecorationFilterTest : public Fixture {};

TEST_F(DecorationFilterTest, DropShadowAtItsDefaultsGrowsAndKeepsTheObjectInPlace)
{
    const auto result = runOne("effect.name=ドロップシャドウ\n", filled(40, 30, {1, 1, 1, 1}));
    ASSERT_TRUE(result.picture);
    EXPECT_EQ(result.image.width, 100u);
    EXPECT_EQ(result.image.height, 74u);
    // The placement is the object's middle less the picture's middle: (70, 25) - (50, 37) = (20,
    // -12).
    EXPECT_EQ(result.placement.centreX, 20.0f);
    EXPECT_EQ(result.placement.centreY, -12.0f);
    // The object sits at (g + 40, g) = (50, 10); the shadow's blurred copy at (0, 24).
    EXPECT_TRUE(near(result.image.at(70, 25), {1, 1, 1, 1}, kPasses));
    EXPECT_TRUE(near(result.image.at(30, 49), {0, 0, 0, 0.4f}, kPasses));
    EXPECT_TRUE(near(result.image.at(95, 5), {0, 0, 0, 0}, kPasses));
}

TEST_F(DecorationFilterTest, DropShadowUnderAHalfTransparentObjectShowsThrough)
{
    // Unblurred, moved by (4, 3): the object keeps (0, 0) and its shadow (alpha 0.4 x 0.5)
    // shows through where the two overlap.
    const auto result = runOne("effect.name=ドロップシャドウ\n拡散=0\nX=4\nY=3\n", filled(10, 8, {0.5f, 0.25f, 0, 0.5f}));
    ASSERT_TRUE(result.picture);
    EXPECT_EQ(result.image.width, 14u);
    EXPECT_EQ(result.image.height, 11u);
    EXPECT_TRUE(near(result.image.at(2, 1), {0.5f, 0.25f, 0, 0.5f}, kPasses));
    // Object over shadow: alpha 0.5 + 0.2 x (1 - 0.5) = 0.6; the black shadow adds nothing to the
    // colour.
    EXPECT_TRUE(near(result.image.at(6, 5), {0.5f, 0.25f, 0, 0.6f}, kPasses));
    EXPECT_TRUE(near(result.image.at(12, 9), {0, 0, 0, 0.2f}, kPasses));
    EXPECT_TRUE(near(result.image.at(12, 1), {0, 0, 0, 0}, kPasses));
}

TEST_F(DecorationFilterTest, DropShadowAsASeparatePictureReturnsTheInputUnchanged)
{
    FilterHarness::Chain chain;
    chain.add("effect.name=ドロップシャドウ\n影を別オブジェクトで描画=1\n");
    const Picture input = noisy(12, 10);
    auto buffer = FilterHarness::upload(input);
    const auto* address = buffer.get();
    auto output = chain.run(std::move(buffer));
    EXPECT_EQ(output.get(), address);
    EXPECT_TRUE(same(FilterHarness::readBack(*output), input, kOnePass));
    // With no shadow drawn into the picture, the placement must not shift either.
    EXPECT_EQ(chain.section().state.x, 0.0f);
    EXPECT_EQ(chain.section().state.centreX, 0.0f);
}

TEST_F(DecorationFilterTest, BevelRaisesOneSideOfTheShapeAndNeverTouchesTransparentPixels)
{
    // A half-transparent disc on nothing, in the half floats it is stored as.
    const Picture input = FilterHarness::readBack(*FilterHarness::upload(made(24, 24, [](uint32_t x, uint32_t y) {
        const float d = std::hypot(float(x) - 11.5f, float(y) - 11.5f);
        // The rim's alpha of 0.0005 is above zero but below the 0.001 cut-off, so it tests that
        // nearly transparent pixels are skipped too.
        const float a = d < 8 ? 0.75f : d < 9 ? 0.0005f : 0.0f;
        return Pixel{0.5f * a, 0.25f * a, 0.1f * a, a};
    })));
    // At 45 and 20 degrees some samples land on the texel of the one before them.
    for (const int degrees : {30, 45, 20}) {
        const auto result =
            runOne("effect.name=凸エッジ\n幅=3\n高さ=1.5\n角度=" + std::to_string(degrees) + "\n", input);
        const int n = 3;
        // The step points to the lower left at 30 degrees, so the upper right edge, with more
        // alpha on that side, gets brighter.
        const float theta = float(degrees) * 0.017453292f, sx = -std::sin(theta), sy = std::cos(theta),
                    depth = 1.5f * 0.5f / n;
        Picture expected = input;
        for (uint32_t y = 0; y < 24; ++y)
            for (uint32_t x = 0; x < 24; ++x) {
                const Pixel c = input.at(x, y);
                if (c[3] < 0.001f)
                    continue;
                float slope = 0;
                for (int i = 1; i <= n; ++i) {
                    const float px = float(x) + 0.5f, py = float(y) + 0.5f;
                    // Opposite samples cancel inside the flat disc, leaving its colour unchanged.
                    // Pixels that get here lie in 4 to 19, so coordinates stay positive and the
                    // cast rounds down.
                    slope += texel(input, int64_t(px + i * sx), int64_t(py + i * sy))[3] -
                        texel(input, int64_t(px - i * sx), int64_t(py - i * sy))[3];
                }
                // The slope is added to the colour divided by alpha, clamped, then premultiplied
                // again.
                for (int ch = 0; ch < 3; ++ch)
                    expected.at(x, y)[ch] = std::clamp(c[ch] / c[3] + slope * depth, 0.0f, 1.0f) * c[3];
            }
        EXPECT_TRUE(same(result.image, expected, kPasses)) << degrees;
        // Skipped pixels must match exactly, which the tolerance above does not demand.
        for (size_t i = 0; i < input.pixels.size(); ++i) {
            if (input.pixels[i][3] < 0.001f) {
                ASSERT_TRUE(near(result.image.pixels[i], input.pixels[i], 0)) << i;
            }
        }
    }
}

} // namespace
