#include "FilterTestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "effect/filter/BokehFilter.h"
#include "platform/draw/Canvas.h"
#include "resource/ResourceService.h"

namespace {

using namespace FilterTest;

class LensBorderBlurTest : public Fixture {};

constexpr int32_t kBackground = 0; // the figure list's "背景": a square kernel

// The mean of the input over a square of side n ending at (x, y) (transparent outside).
Pixel boxEndingAt(const Picture& p, int64_t x, int64_t y, int n)
{
    Pixel sum{};
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const Pixel t = texel(p, x - i, y - j);
            for (int c = 0; c < 4; ++c)
                sum[c] += t[c] / float(n * n);
        }
    return sum;
}

TEST_F(LensBorderBlurTest, BackgroundKernelGatheredDirectlyIsABoxBlur)
{
    const auto lens = defaultEffect<Effect::BokehFilter>(u"レンズブラー");
    const Picture input = noisy(20, 14);
    const int s = 3;
    auto out = lens->bokehBlur(FilterHarness::upload(input), kBackground, s, false);
    const Picture actual = FilterHarness::readBack(*out);
    ASSERT_EQ(actual.width, 26u);
    Picture expected(26, 20);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 26; ++x)
            expected.at(x, y) = boxEndingAt(input, x, y, 2 * s + 1);
    EXPECT_TRUE(same(actual, expected, kPasses));
}

// The lens blur's direct gather on the CPU: the figure's mask of width 2 s + 1 applied
// upside down, transparent outside the picture or its edge pixels repeated.
Picture lensGather(const Picture& input, int32_t figure, int s, bool fixed)
{
    const int e = 2 * s + 1;
    const auto mask = Resource::ResourceService::Get().figureList().createMaskCanvas(figure, e, e, e, e);
    const uint32_t tw = fixed ? input.width : input.width + 2 * s, th = fixed ? input.height : input.height + 2 * s;
    Picture out(tw, th);
    const float ox = (float(input.width) - float(e) - float(tw)) / 2, oy = (float(input.height) + float(e) - float(th)) / 2;
    for (uint32_t y = 0; y < th; ++y)
        for (uint32_t x = 0; x < tw; ++x) {
            const float px = float(x) + 0.5f + ox, py = float(y) + 0.5f + oy;
            Pixel sum{};
            float weights = 0;
            for (int j = 0; j < e; ++j)
                for (int i = 0; i < e; ++i) {
                    const float w = float(mask->bits()[size_t(j) * mask->bytesPerLine() + size_t(i) * 4 + 3]) / 255;
                    const Pixel t = texel(input, int(px + float(i)), int(py - float(j + 1)), fixed);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += w * t[c];
                    weights += w;
                }
            for (int c = 0; c < 4; ++c)
                out.at(x, y)[c] = sum[c] / weights;
        }
    return out;
}

constexpr int32_t kCircle = 1, kStar = 6;

TEST_F(LensBorderBlurTest, FigureKernelsGatherTheirMaskUpsideDown)
{
    // The circle's soft edge and the star's points, small and larger, growing (transparent
    // outside) and at a fixed size (edge pixels repeated).
    // A tall picture whose width is no multiple of four: kernels of width 21 and below are
    // walked down the columns, four at a time, in segments of rows (11 and 21 the widest of
    // each form); wider ones along the rows.
    const auto lens = defaultEffect<Effect::BokehFilter>(u"レンズブラー");
    const Picture input = noisy(23, 17, 3), tall = noisy(13, 150, 5);
    for (const int32_t figure : {kCircle, kStar})
        for (const int s : {4, 5, 9, 10, 11})
            for (const bool fixed : {false, true})
                for (const Picture* picture : {&input, &tall}) {
                    auto out = lens->bokehBlur(FilterHarness::upload(*picture), figure, s, fixed);
                    EXPECT_TRUE(
                        same(FilterHarness::readBack(*out), lensGather(*picture, figure, s, fixed), kPasses))
                        << "figure " << figure << " range " << s << " fixed " << fixed << " height "
                        << picture->height;
                }
}

TEST_F(LensBorderBlurTest, LensBlurAveragesInTheExponentialDomain)
{
    const Picture input = noisy(21, 15, 7);
    const float k = 1 + 0.15f * 20;
    Picture raised = input;
    for (Pixel& p : raised.pixels)
        for (int c = 0; c < 3; ++c)
            p[c] = std::exp(std::clamp(p[c], 0.0f, 1.0f) * k + 1);
    for (const int s : {4, 5, 9})
        for (const bool fixed : {false, true}) {
            const auto result = runOne("effect.name=レンズブラー\n範囲=" + std::to_string(s) + "\n光の強さ=20\nサイズ固定=" +
                    (fixed ? "1" : "0") + "\n",
                input);
            Picture expected = lensGather(raised, kCircle, s, fixed);
            for (Pixel& p : expected.pixels)
                for (int c = 0; c < 3; ++c)
                    p[c] = std::max((std::log(std::max(p[c], 1e-38f)) - 1) / k, 0.0f);
            EXPECT_TRUE(same(result.image, expected, kPasses)) << "range " << s << " fixed " << fixed;
        }
}

TEST_F(LensBorderBlurTest, WideKernelsGatherOverAReducedPicture)
{
    // On a linear ramp a box of any width averages to its centre's value; the reduced
    // gather (range 40: kernel 81, reduced by 2) must agree inside, where the kernel sees
    // only the picture, and so must the direct one at 39.
    const auto lens = defaultEffect<Effect::BokehFilter>(u"レンズブラー");
    const Picture ramp = made(200, 100, [](uint32_t x, uint32_t y) { return Pixel{x / 128.0f, y / 128.0f, 0.5f, 1}; });
    for (int s : {39, 40}) {
        auto out = lens->bokehBlur(FilterHarness::upload(ramp), kBackground, s, false);
        ASSERT_EQ(out->getWidth(), 200u + 2 * s);
        const Picture actual = FilterHarness::readBack(*out);
        // Input positions whose kernel (82 wide at most) lies inside the 200 x 100 picture.
        for (uint32_t yc : {45u, 54u})
            for (uint32_t xc : {45u, 100u, 150u})
                EXPECT_TRUE(near(actual.at(xc + s, yc + s), {float(xc) / 128.0f, float(yc) / 128.0f, 0.5f, 1}, kSampler))
                    << "range " << s << " at " << xc << ", " << yc;
    }
}

TEST_F(LensBorderBlurTest, LensBlurRangeZeroStillClampsColour)
{
    const Picture input = made(6, 4, [](uint32_t x, uint32_t) { return Pixel{x * 0.3f, 0.2f, 0, 1}; });
    const auto result = runOne("effect.name=レンズブラー\n範囲=0\n", input);
    ASSERT_EQ(result.image.width, 6u);
    for (uint32_t x = 0; x < 6; ++x)
        EXPECT_TRUE(near(result.image.at(x, 1), {std::min(x * 0.3f, 1.0f), 0.2f, 0, 1}, kPasses)) << x;
}

TEST_F(LensBorderBlurTest, BorderBlurFadesTheEdgesOfItsAxes)
{
    auto fade = [](float d, int r) {
        const float t = r > 0 ? std::clamp(d / float(r), 0.0f, 1.0f) : 1.0f;
        return 1 - t * t * (3 - 2 * t);
    };
    // Small and large pictures (a large one has its inside copied and only its edges drawn),
    // each run after another picture of its size, so the image it writes into holds other pixels.
    const struct {
        uint32_t w, h;
        int range, aspect, rh, rv;
    } cases[] = {{30, 20, 6, 0, 6, 6}, {160, 100, 6, 0, 6, 6}, {160, 100, 20, 50, 20, 10}, {160, 100, 9, -100, 0, 9}};
    for (const auto& c : cases) {
        const Picture input = noisy(c.w, c.h, 4);
        const std::string section
            = "effect.name=境界ぼかし\n範囲=" + std::to_string(c.range) + "\n縦横比=" + std::to_string(c.aspect) + "\n";
        runOne(section, noisy(c.w, c.h, 5));
        const auto result = runOne(section, input);
        const Picture expected = made(c.w, c.h, [&](uint32_t x, uint32_t y) {
            const float ux = fade(std::min(x + 0.5f, c.w - x - 0.5f), c.rh);
            const float uy = fade(std::min(y + 0.5f, c.h - y - 0.5f), c.rv);
            const float f = std::max(1 - std::sqrt(ux * ux + uy * uy), 0.0f);
            const Pixel p = input.at(x, y);
            return Pixel{p[0] * f, p[1] * f, p[2] * f, p[3] * f};
        });
        EXPECT_TRUE(same(result.image, expected, kOnePass)) << section;
    }

    const Picture input = filled(30, 20, {0.6f, 0.6f, 0.6f, 1});
    // 縦横比 100: only the left and right edges fade.
    const auto across = runOne("effect.name=境界ぼかし\n範囲=6\n縦横比=100\n", input);
    EXPECT_TRUE(near(across.image.at(15, 0), input.at(15, 0), kOnePass));
    EXPECT_TRUE(near(across.image.at(15, 19), input.at(15, 19), kOnePass));
    EXPECT_LT(across.image.at(0, 10)[3], 0.1f);
    EXPECT_LT(across.image.at(29, 10)[3], 0.1f);
}

TEST_F(LensBorderBlurTest, AlphaEdgeBlurKeepsTheOpaqueInsideAndClearsItsEdge)
{
    const Picture input = made(30, 30, [](uint32_t x, uint32_t y) {
        return x >= 5 && x < 25 && y >= 5 && y < 25 ? Pixel{0.3f, 0.6f, 0.9f, 1} : Pixel{0, 0, 0, 0};
    });
    const auto result = runOne("effect.name=境界ぼかし\n範囲=3\n透明度の境界をぼかす=1\n", input);
    EXPECT_TRUE(near(result.image.at(15, 15), input.at(15, 15), kOnePass));
    // On the edge pixel half the box is outside: m below 1, so 2 m - 1 fades it.
    const float m = 4.0f / 7 * 1.0f; // four of seven rows, full across at the edge's middle
    const float t = std::clamp(2 * m - 1, 0.0f, 1.0f);
    EXPECT_TRUE(near(result.image.at(15, 5), {0.3f * t, 0.6f * t, 0.9f * t, t}, kPasses));
    EXPECT_TRUE(near(result.image.at(2, 2), {0, 0, 0, 0}, 0));
}

} // namespace
