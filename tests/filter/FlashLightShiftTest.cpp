#include "FilterTestSupport.h"

#include "effect/filter/BlurFilter.h"

namespace {

using namespace FilterTest;

class FlashLightShiftTest : public Fixture {};

TEST_F(FlashLightShiftTest, FlashAtStrengthZeroLeavesOnlyTheObject)
{
    const Picture input = noisy(24, 18);
    for (const char* mode : {"前方に合成", "後方に合成"}) {
        const auto result = runOne(std::string("effect.name=閃光\n強さ=0\nX=4\n合成モード=") + mode + "\n", input);
        ASSERT_TRUE(result.picture);
        ASSERT_GT(result.image.width, 24u);
        // The object keeps its place on the screen: the picture grew around it, and the
        // centre offsets say by how much it grew unevenly.
        const float left = (float(result.image.width) - 24) / 2 + result.placement.centreX;
        const float top = (float(result.image.height) - 18) / 2 + result.placement.centreY;
        Picture expected(result.image.width, result.image.height);
        for (uint32_t y = 0; y < 18; ++y)
            for (uint32_t x = 0; x < 24; ++x)
                expected.at(x + uint32_t(std::lround(left)), y + uint32_t(std::lround(top))) = input.at(x, y);
        EXPECT_TRUE(same(result.image, expected, kOnePass)) << mode;
    }
    const auto only = runOne("effect.name=閃光\n合成モード=光成分のみ\n強さ=0\n", input);
    EXPECT_TRUE(same(only.image, Picture(only.image.width, only.image.height), 0));
}

// In front the object's colour is added to the rays' and the alphas united; behind, the
// object covers the rays. Either way the object keeps its place in the grown picture.
TEST_F(FlashLightShiftTest, FlashDrawsTheObjectInFrontOfOrBehindItsRays)
{
    const Picture input = noisy(20, 14, 9);
    const std::string items = "effect.name=閃光\n強さ=60\nX=-3\nY=5\n光色=40c0ff\n";
    const auto rays = runOne(items + "合成モード=光成分のみ\n", input);
    ASSERT_TRUE(rays.picture);
    for (const bool behind : {false, true}) {
        const auto result = runOne(items + (behind ? "合成モード=後方に合成\n" : "合成モード=前方に合成\n"), input);
        ASSERT_EQ(result.image.width, rays.image.width);
        ASSERT_EQ(result.image.height, rays.image.height);
        const float left = (float(result.image.width) - 20) / 2 + result.placement.centreX;
        const float top = (float(result.image.height) - 14) / 2 + result.placement.centreY;
        Picture expected = rays.image;
        for (uint32_t y = 0; y < 14; ++y)
            for (uint32_t x = 0; x < 20; ++x) {
                Pixel& e = expected.at(x + uint32_t(std::lround(left)), y + uint32_t(std::lround(top)));
                const Pixel o = input.at(x, y), l = e;
                for (int c = 0; c < 3; ++c)
                    e[c] = behind ? o[c] + l[c] * (1 - o[3]) : o[c] + l[c];
                e[3] = behind ? o[3] + l[3] * (1 - o[3]) : o[3] * (1 - l[3]) + l[3];
            }
        EXPECT_TRUE(same(result.image, expected, kOnePass)) << behind;
    }
}

// A picture wide enough that every pixel takes hundreds of samples: the rays give what the
// samples give, tinted, scaled and composed with the object.
TEST_F(FlashLightShiftTest, FlashOfManySamplesMatchesItsSamples)
{
    const Picture input = made(220, 150, [](uint32_t x, uint32_t y) {
        const float a = 0.6f + 0.4f * std::cos(float(x + y) / 23.0f);
        return Pixel{a * (0.5f + 0.5f * std::sin(float(x) / 23.0f)), a * float(y) / 150.0f,
            a * (0.5f + 0.5f * std::cos(float(x + 2 * y) / 37.0f)), a};
    });
    const Pixel tint{64 / 255.0f, 192 / 255.0f, 1, 1};
    // The centre inside the picture, and right of it (the rays from it cross the picture
    // only part of their way).
    const struct {
        const char* mode;
        bool fixed;
        int x;
    } cases[] = {{"前方に合成", false, 25}, {"光成分のみ", false, 150}, {"後方に合成", true, 25}};
    for (const auto& k : cases) {
        const auto g = Effect::BlurFilter::radialGeometry(220, 150, 75, float(k.x), -10, k.fixed);
        ASSERT_GE(g.samples, 256);
        auto section = [&](const char* strength, const char* colour) {
            return std::string("effect.name=閃光\n強さ=") + strength + "\nX=" + std::to_string(k.x) + "\nY=-10\n光色="
                + colour + "\n合成モード=" + k.mode + "\nサイズ固定=" + (k.fixed ? "1" : "0") + "\n";
        };
        // First a picture of the same size in other colours, so that the image the second
        // run writes into holds other pixels.
        runOne(section("100", "ff0000"), input);
        const auto result = runOne(section("60", "40c0ff"), input);
        ASSERT_TRUE(result.picture);
        ASSERT_EQ(result.image.width, uint32_t(g.right - g.left));
        ASSERT_EQ(result.image.height, uint32_t(g.bottom - g.top));
        const int64_t left = std::lround((float(result.image.width) - 220) / 2 + result.placement.centreX);
        const int64_t top = std::lround((float(result.image.height) - 150) / 2 + result.placement.centreY);
        const bool front = std::string(k.mode) == "前方に合成";
        const bool behind = std::string(k.mode) == "後方に合成";
        Picture expected(result.image.width, result.image.height);
        for (uint32_t ty = 0; ty < expected.height; ++ty)
            for (uint32_t tx = 0; tx < expected.width; ++tx) {
                const float px = float(tx) + 0.5f + float(g.left), py = float(ty) + 0.5f + float(g.top);
                float alpha = 0;
                for (int i = 0; i < g.samples; ++i)
                    alpha += texel(input, int64_t(px + float(i) * g.sampleStep * (g.centerX - px)),
                        int64_t(py + float(i) * g.sampleStep * (g.centerY - py)))[3];
                alpha *= 0.6f / float(g.samples);
                const Pixel o = front || behind ? texel(input, int64_t(tx) - left, int64_t(ty) - top) : Pixel{};
                const float under = behind ? 1 - o[3] : 1;
                Pixel& e = expected.at(tx, ty);
                for (int c = 0; c < 3; ++c)
                    e[c] = o[c] + tint[c] * alpha * under;
                e[3] = behind ? o[3] + alpha * (1 - o[3]) : o[3] * (1 - alpha) + alpha;
            }
        EXPECT_TRUE(same(result.image, expected, 2 * kSampler)) << k.mode << " at " << k.x;
    }
}

TEST_F(FlashLightShiftTest, LightWithoutSpreadLightsByAlphaAndGlowsInItsShape)
{
    const Picture input = noisy(10, 8, 6);
    const auto result = runOne("effect.name=ライト\n拡散=0\n色=ff8040\n", input);
    ASSERT_EQ(result.image.width, 10u);
    const Pixel colour{1, 128 / 255.0f, 64 / 255.0f, 1};
    Picture expected(10, 8);
    for (size_t i = 0; i < input.pixels.size(); ++i) {
        const Pixel in = input.pixels[i];
        const float a = in[3];
        for (int c = 0; c < 4; ++c) {
            // The inner light at half strength (k = a / 2) scaled by the pixel's alpha, then
            // the object over its glow: the colour times its own alpha.
            const float lit = c < 3 ? in[c] + 0.5f * colour[c] * a * a : a;
            expected.pixels[i][c] = lit + colour[c] * a * (1 - a);
        }
    }
    EXPECT_TRUE(same(result.image, expected, kPasses));

    FilterHarness::Chain chain;
    chain.add("effect.name=ライト\n比率=-100\n");
    auto buffer = FilterHarness::upload(input);
    const auto* address = buffer.get();
    EXPECT_EQ(chain.run(std::move(buffer)).get(), address);
}

// The light with a spread against its passes worked on the CPU: a box of the alpha (or of
// the transparency, from behind) down then across lights the inside, and a grown box of the
// alpha down then across, times the colour, glows around the object, which is drawn over it.
TEST_F(FlashLightShiftTest, LightMatchesItsBoxPassesWithASpread)
{
    const Picture input = noisy(14, 10, 3);
    const Pixel colour{1, 128 / 255.0f, 64 / 255.0f, 1};
    const struct {
        const char* items;
        float level, ratio;
        bool backlight;
    } cases[] = {
        {"強さ=150\n比率=0\n", 1.5f, 0, false},
        {"強さ=80\n比率=40\n逆光=1\n", 0.8f, 0.4f, true},
        {"強さ=100\n比率=-50\n", 1, -0.5f, false},
        {"強さ=100\n比率=-100\n逆光=1\n", 1, -1, true},
    };
    const int f = 3, w = 14, h = 10;
    const float box = 1.0f / (2 * f + 1);
    for (const auto& k : cases) {
        const float inner = k.ratio > 0 ? (1 - k.ratio) * k.level : k.level;
        const float outer = k.ratio < 0 ? (1 + k.ratio) * k.level : k.level;
        // Inside: the box down of the alpha or transparency (outside counts as alpha 0), then
        // across (outside the picture nothing), times the pixel's own alpha.
        Picture lit = input;
        const float strength = k.backlight ? inner : inner / 2;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int i = std::max(x - f, 0); i <= std::min(x + f, w - 1); ++i)
                    for (int j = y - f; j <= y + f; ++j) {
                        const float a = texel(input, i, j)[3];
                        sum += k.backlight ? 1 - a : a;
                    }
                for (int c = 0; c < 3; ++c)
                    lit.at(x, y)[c] += strength * box * box * sum * colour[c] * input.at(x, y)[3];
            }
        Picture expected = lit;
        if (outer > 0) {
            // Around: the grown box of the alpha, the object over it.
            expected = Picture(w + 2 * f, h + 2 * f);
            for (int y = 0; y < h + 2 * f; ++y)
                for (int x = 0; x < w + 2 * f; ++x) {
                    float sum = 0;
                    for (int i = x - 2 * f; i <= x; ++i)
                        for (int j = y - 2 * f; j <= y; ++j)
                            sum += texel(input, i, j)[3];
                    const float glow = outer * box * box * sum;
                    const Pixel o = texel(lit, x - f, y - f);
                    for (int c = 0; c < 4; ++c)
                        expected.at(x, y)[c] = o[c] + glow * colour[c] * (1 - o[3]);
                }
        }
        const auto result = runOne(std::string("effect.name=ライト\n拡散=3\n色=ff8040\n") + k.items, input);
        EXPECT_TRUE(same(result.image, expected, kPasses)) << k.items;
    }
}

TEST_F(FlashLightShiftTest, ColourShiftWithoutWidthKeepsOrDarkensByAlpha)
{
    const Picture input = noisy(16, 12, 8);
    const auto b = runOne("effect.name=色ずれ\nずれ幅=0\n色ずれの種類=赤青B\n", input);
    EXPECT_TRUE(same(b.image, input, kSampler));
    const auto a = runOne("effect.name=色ずれ\nずれ幅=0\n色ずれの種類=赤緑A\n", input);
    Picture darker = input;
    for (Pixel& p : darker.pixels)
        for (int c = 0; c < 3; ++c)
            p[c] *= p[3];
    EXPECT_TRUE(same(a.image, darker, kSampler));

    const auto across = runOne("effect.name=色ずれ\nずれ幅=5\n角度=90\n", input);
    EXPECT_EQ(across.image.width, 26u);
    EXPECT_EQ(across.image.height, 12u);
    const auto fraction = runOne("effect.name=色ずれ\nずれ幅=3.4\n角度=90\n", input);
    EXPECT_EQ(fraction.image.width, 24u);
}

// The colour shift against a CPU reference: each channel and its alpha filtered bilinearly
// at its shift (transparent outside), the unshifted texel read at the position truncated.
// Whole shifts (the axes' angles) and fractional ones must give the same picture a filter
// would.
TEST_F(FlashLightShiftTest, ColourShiftMatchesItsBilinearReference)
{
    const Picture input = noisy(14, 10, 5);
    const struct {
        const char* type;
        double width, angle;
        int moves[3];
        bool darken;
        int strength;
    } cases[] = {
        {"赤緑A", 5, 90, {1, -1, 0}, true, 100},
        {"赤青B", 3, 0, {1, 0, -1}, false, 100},
        {"赤青B", 3.4, 90, {1, 0, -1}, false, 100},
        {"赤緑A", 4, 30, {1, -1, 0}, true, 100},
        {"緑青A", 2, 90, {0, 1, -1}, true, 60},
        {"赤青B", 2, 180, {1, 0, -1}, false, 30},
    };
    auto bilinear = [&](double x, double y, int c) {
        const double fx = std::floor(x), fy = std::floor(y);
        const double wx = x - fx, wy = y - fy;
        const auto at = [&](int dx, int dy) { return texel(input, int64_t(fx) + dx, int64_t(fy) + dy)[c]; };
        return float((at(0, 0) * (1 - wx) + at(1, 0) * wx) * (1 - wy) + (at(0, 1) * (1 - wx) + at(1, 1) * wx) * wy);
    };
    for (const auto& k : cases) {
        const double theta = k.angle * 3.14159265358979 / 180;
        const float gx = float(-std::sin(theta) * k.width), gy = float(std::cos(theta) * k.width);
        const int u = int(std::ceil(std::fabs(gx) - 0.001f)), t = int(std::ceil(std::fabs(gy) - 0.001f));
        const auto result = runOne(std::string("effect.name=色ずれ\nずれ幅=") + std::to_string(k.width) + "\n角度="
                + std::to_string(k.angle) + "\n色ずれの種類=" + k.type + "\n強さ=" + std::to_string(k.strength) + "\n",
            input);
        Picture expected(input.width + 2 * u, input.height + 2 * t);
        for (uint32_t y = 0; y < expected.height; ++y)
            for (uint32_t x = 0; x < expected.width; ++x) {
                const double px = x + 0.5 - u, py = y + 0.5 - t;
                float colour[3], alpha = 0;
                for (int c = 0; c < 3; ++c) {
                    const double sx = px + k.moves[c] * gx - 0.5, sy = py + k.moves[c] * gy - 0.5;
                    colour[c] = bilinear(sx, sy, c);
                    alpha += bilinear(sx, sy, 3) / 3;
                }
                Pixel& e = expected.at(x, y);
                for (int c = 0; c < 3; ++c)
                    e[c] = k.darken ? colour[c] * alpha : colour[c];
                e[3] = alpha;
                // Mixed by the strength with the unshifted texel, read at the position
                // truncated toward zero (so the column and row just outside read the edge).
                const Pixel o = texel(input, int64_t(px), int64_t(py));
                const float mix = float(k.strength) / 100.0f;
                for (int c = 0; c < 4; ++c)
                    e[c] = o[c] + (e[c] - o[c]) * mix;
            }
        EXPECT_TRUE(same(result.image, expected, kSampler)) << k.type << " " << k.width << " at " << k.angle;
    }
}

} // namespace
