/*
 * Runs synthetic pictures through the sharpen, noise reduction and deinterlace filters and checks
 * the rendered pixels. Apart from the range check on strong sharpening, each test works out the
 * expected picture on the CPU with the filter's own arithmetic, then compares within a tolerance.
 * Settings at which a filter has nothing to do, such as radius 0 or threshold 0, must give the
 * input back. Pixels are premultiplied, so colour is limited by alpha and not by 1.
 */
#include "BoxBlurReference.h"
#include "FilterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace FilterTest;

class QualityFilterTest : public Fixture {};

TEST_F(QualityFilterTest, SharpenKeepsEveryChannelBetweenZeroAndAlpha)
{
    const Picture input = noisy(30, 20, 5);
    const auto strong = runOne("effect.name=シャープ\n強さ=800\n範囲=3\n", input);
    ASSERT_TRUE(strong.picture);
    ASSERT_EQ(strong.image.width, 30u);
    bool changed = false;
    // At this strength the mask overshoots widely, so the check is on the bounds and not on exact
    // values: a premultiplied channel above its alpha would be no valid colour.
    for (size_t i = 0; i < input.pixels.size(); ++i) {
        const Pixel& p = strong.image.pixels[i];
        EXPECT_NEAR(p[3], input.pixels[i][3], kOnePass);
        for (int c = 0; c < 3; ++c) {
            ASSERT_GE(p[c], 0.0f) << i;
            ASSERT_LE(p[c], p[3]) << i;
        }
        // Keeps the test from passing on a filter that hands the picture through, which would meet
        // the bounds as well.
        changed |= !near(p, input.pixels[i], kPasses);
    }
    EXPECT_TRUE(changed);
    // Without a radius the blurred copy is the picture itself: nothing to sharpen.
    const auto none = runOne("effect.name=シャープ\n強さ=800\n範囲=0\n", input);
    EXPECT_TRUE(same(none.image, input, kOnePass));
}

// The mask against the blur engine's clamped box blur worked on the CPU, at radii whose two
// passes per axis differ, match, or leave the second out.
TEST_F(QualityFilterTest, SharpenIsTheUnsharpMaskOfTheClampedBoxBlur)
{
    const Picture input = noisy(64, 40, 3);
    for (const int r : {5, 2, 1}) {
        // The section gives no strength, so the factor 0.5 below is what the filter must apply by
        // default. With c = 0.8, a blurred value of 0.6 and alpha 0.85 the sum is 0.9, and the
        // clamp brings it to 0.85.
        const Picture blurred = boxBlur(input, r, r, 2);
        Picture expected(input.width, input.height);
        for (size_t i = 0; i < input.pixels.size(); ++i) {
            const Pixel& c = input.pixels[i];
            for (int k = 0; k < 3; ++k)
                expected.pixels[i][k] = std::clamp(c[k] + (c[k] - blurred.pixels[i][k]) * 0.5f, 0.0f, c[3]);
            expected.pixels[i][3] = c[3];
        }
        const auto result = runOne("effect.name=シャープ\n範囲=" + std::to_string(r) + "\n", input);
        EXPECT_TRUE(same(result.image, expected, kPasses)) << r;
    }
}

TEST_F(QualityFilterTest, NoiseReductionMovesOnlyBySmallDifferences)
{
    // Wider and taller than the blocks the pass walks, so their seams and the picture's
    // edges both show.
    const Picture input = made(70, 37, [](uint32_t x, uint32_t y) {
        // Every seventh diagonal is nearly transparent, under the 0.001 alpha at which the
        // reference leaves a pixel alone. The other pixels vary in alpha between 0.6 and 0.68, so
        // the limit by alpha is tested too.
        const float a = (x + y) % 7 == 0 ? 0.0005f : 0.6f + 0.04f * float(x % 3);
        // Small steps of 0.05, which the filter should smooth, and a jump of 0.4 in columns 8 to
        // 19 of every 20, which is an edge.
        const float v = 0.3f + 0.05f * float((x * 7 + y * 3) % 5) + (x % 20 > 7 ? 0.4f : 0.0f);
        return Pixel{std::min(v, 1.0f) * a, 0.5f * a, 0.2f * float(y % 2) * a, a};
    });
    // With a limit of 0 the movement is max(size - 2 * size, 0) = 0 for any difference, so nothing
    // may change.
    const auto zero = runOne("effect.name=ノイズ除去\nしきい値=0\n", input);
    EXPECT_TRUE(same(zero.image, input, kOnePass));

    for (const int r : {2, 1, 3}) {
        const auto result =
            runOne("effect.name=ノイズ除去\n強さ=80\n範囲=" + std::to_string(r) + "\nしきい値=60\n", input);
        // The strength is shared out over the whole window, whether or not a neighbour
        // contributes: for r = 2 each one weighs 0.8 / 25 = 0.032. The limit is about 0.117.
        const float level = 0.8f / float((2 * r + 1) * (2 * r + 1)), limit = 60.0f / 512.0f;
        // Starting from a copy keeps alpha, and the pixels skipped below, as they were.
        Picture expected = input;
        for (uint32_t y = 0; y < input.height; ++y)
            for (uint32_t x = 0; x < input.width; ++x) {
                const Pixel c = input.at(x, y);
                if (c[3] < 0.001f)
                    continue;
                for (int ch = 0; ch < 3; ++ch) {
                    float sum = 0;
                    for (int j = -r; j <= r; ++j)
                        for (int i = -r; i <= r; ++i) {
                            const Pixel n = texel(input, int64_t(x) + i, int64_t(y) + j);
                            const float d = n[ch] - c[ch], size = std::fabs(d);
                            // A difference counts in full up to the limit, then falls off, and is
                            // 0 from twice the limit on. For example 0.15 counts as 0.15 - 2 *
                            // 0.0328 = 0.084, and 0.24 counts as nothing, which is how edges
                            // survive.
                            float m = std::max(size - 2 * std::max(size - limit, 0.0f), 0.0f);
                            // A movement can't exceed the alpha of either pixel, so a nearly
                            // transparent neighbour hardly pulls.
                            m = std::min({m, c[3], n[3]});
                            sum += d > 0 ? m : d < 0 ? -m : 0;
                        }
                    expected.at(x, y)[ch] = c[ch] + sum * level;
                }
            }
        EXPECT_TRUE(same(result.image, expected, kPasses)) << r;
    }
}

TEST_F(QualityFilterTest, DeinterlaceRebuildsOneFieldOrBlendsBoth)
{
    const Picture input = noisy(6, 9, 3); // an odd last row: 8
    // Rows beyond the picture repeat the edge row: above row 0 is row 0, below row 8 is row 8.
    auto row = [&](int64_t y) { return std::clamp<int64_t>(y, 0, 8); };
    for (int type = 0; type < 3; ++type) {
        const char* names[] = {"奇数", "偶数", "二重化"};
        const auto result = runOne(std::string("effect.name=インターレース解除\n解除方法=") + names[type] + "\n", input);
        Picture expected(6, 9);
        for (uint32_t y = 0; y < 9; ++y)
            for (uint32_t x = 0; x < 6; ++x) {
                const Pixel here = input.at(x, y), up = input.at(x, uint32_t(row(int64_t(y) - 1))),
                            down = input.at(x, uint32_t(row(int64_t(y) + 1)));
                for (int c = 0; c < 4; ++c) {
                    // 奇数 rebuilds the odd rows and 偶数 the even ones, each from the rows above and
                    // below. With 偶数, row 8 becomes the mean of row 7 and itself, because its
                    // lower neighbour is clamped.
                    const bool rebuilt = type == 0 ? y % 2 == 1 : y % 2 == 0;
                    expected.at(x, y)[c] = type == 2 ? (2 * here[c] + up[c] + down[c]) / 4
                        : rebuilt                    ? (up[c] + down[c]) / 2
                                                     : here[c];
                }
            }
        EXPECT_TRUE(same(result.image, expected, kOnePass)) << names[type];
    }
    // 奇数 on an even height: row 0 stays, the last (odd) row is the mean of itself and the row above.
    const Picture even = noisy(4, 8, 9);
    const auto odd = runOne("effect.name=インターレース解除\n解除方法=奇数\n", even);
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_TRUE(near(odd.image.at(x, 0), even.at(x, 0), kOnePass));
        Pixel mean;
        for (int c = 0; c < 4; ++c)
            mean[c] = (even.at(x, 7)[c] + even.at(x, 6)[c]) / 2;
        EXPECT_TRUE(near(odd.image.at(x, 7), mean, kOnePass));
    }
}

} // namespace
