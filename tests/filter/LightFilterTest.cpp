#include "FilterTestSupport.h"
#include "BoxBlurReference.h"

#include <cmath>

namespace {

using namespace FilterTest;

class LightFilterTest : public Fixture {};

// The light extract pass on a CPU pixel.
Pixel light(const Pixel& p, float threshold, float gain)
{
    const float e = std::max(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2] - threshold, 0.0f) * gain;
    return {std::min(p[0] * e, gain), std::min(p[1] * e, gain), std::min(p[2] * e, gain), std::min(e, 1.0f)};
}

// Draws the layer over the target, middles on each other, adding colour and laying alpha over.
void addCentred(Picture& target, const Picture& layer)
{
    const int64_t dx = (int64_t(layer.width) - int64_t(target.width)) / 2;
    const int64_t dy = (int64_t(layer.height) - int64_t(target.height)) / 2;
    for (uint32_t y = 0; y < target.height; ++y)
        for (uint32_t x = 0; x < target.width; ++x) {
            const Pixel s = texel(layer, x + dx, y + dy);
            Pixel& d = target.at(x, y);
            for (int c = 0; c < 3; ++c)
                d[c] += s[c];
            d[3] = s[3] + d[3] * (1 - s[3]);
        }
}

// 発光 at its default strength, worked out on the CPU: the input grown by the spread, with
// the four halos of its light added.
Picture expectedBloom(const Picture& input, int spread, float threshold, int speed, const Pixel* colour)
{
    Picture bright(input.width, input.height);
    for (size_t i = 0; i < input.pixels.size(); ++i) {
        bright.pixels[i] = light(input.pixels[i], threshold, 1.25f);
        if (colour)
            bright.pixels[i] = {(*colour)[0] * bright.pixels[i][3], (*colour)[1] * bright.pixels[i][3],
                (*colour)[2] * bright.pixels[i][3], bright.pixels[i][3]};
    }
    Picture expected(input.width + 2 * spread, input.height + 2 * spread);
    for (uint32_t y = 0; y < input.height; ++y)
        for (uint32_t x = 0; x < input.width; ++x)
            expected.at(x + spread, y + spread) = input.at(x, y);
    for (int radius = spread, h = 0; h < 4; ++h, radius = (speed + 50) * radius / 100)
        addCentred(expected, boxBlur(bright, radius, radius, 0));
    return expected;
}

TEST_F(LightFilterTest, GlowHaloWithoutSpreadAddsTheLightTwice)
{
    const Picture input = noisy(20, 14, 4);
    const auto result = runOne("effect.name=グロー\n強さ=1\n拡散=0\nしきい値=20\nぼかし=0\n形状=通常\n", input);
    ASSERT_TRUE(result.picture);
    ASSERT_EQ(result.image.width, 20u);
    Picture expected(20, 14);
    const float gain = 0.01f * 32 * 4; // the halo shape has four times the gain
    for (size_t i = 0; i < input.pixels.size(); ++i) {
        const Pixel l = light(input.pixels[i], 0.2f, gain), in = input.pixels[i];
        const float twice = l[3] + l[3] * (1 - l[3]);
        for (int c = 0; c < 3; ++c)
            expected.pixels[i][c] = 2 * l[c] + in[c];
        expected.pixels[i][3] = in[3] * (1 - twice) + twice;
    }
    EXPECT_TRUE(same(result.image, expected, kPasses));
    // The ray shapes add nothing without a spread.
    const auto rays = runOne("effect.name=グロー\n拡散=0\nぼかし=0\n", input);
    EXPECT_TRUE(same(rays.image, input, kOnePass));
}

TEST_F(LightFilterTest, GlowHaloIsAModerateBlurPlusAWiderOneBlurredOnceMore)
{
    // 拡散 7: a blur of 3, then once more by 4 (7 - 3), both added; then the finishing blur
    // of 2 over the whole halo and the object added.
    const Picture input = noisy(21, 13, 6);
    const auto result = runOne("effect.name=グロー\n強さ=5\n拡散=7\nしきい値=30\nぼかし=2\n形状=通常\n", input);
    Picture bright(input.width, input.height);
    for (size_t i = 0; i < input.pixels.size(); ++i)
        bright.pixels[i] = light(input.pixels[i], 0.3f, 0.05f * 32 * 4);
    const auto once = [](const Picture& p, int r) { return boxPass(boxPass(p, 1, r, 0), 0, r, 0); };
    Picture halo(input.width + 14, input.height + 14);
    const Picture near = boxBlur(bright, 3, 3, 0);
    addCentred(halo, near);
    addCentred(halo, once(near, 4));
    Picture expected = once(halo, 2);
    for (uint32_t y = 0; y < input.height; ++y)
        for (uint32_t x = 0; x < input.width; ++x) {
            Pixel& d = expected.at(x + 9, y + 9);
            const Pixel& in = input.at(x, y);
            for (int k = 0; k < 3; ++k)
                d[k] += in[k];
            d[3] = in[3] * (1 - d[3]) + d[3];
        }
    EXPECT_TRUE(same(result.image, expected, kPasses));
}

// Adds one ray pair of the light into the result as the glow defines it.
void addRay(Picture& result, const Picture& light, float length, float ratio, float angle)
{
    const float theta = angle * 0.017453292f, w = float(light.width), h = float(light.height);
    const int n = std::max(5, int(std::ceil(std::min(std::sqrt(w * w + h * h), length))));
    const float sx = -std::sin(theta) * length / float(n), sy = std::cos(theta) * length / float(n);
    const float ox = (w - float(result.width)) * 0.5f, oy = (h - float(result.height)) * 0.5f;
    auto weight = [n](int i) {
        const float t = float(n - i) / float(n);
        return t * t * (3 - 2 * t);
    };
    for (uint32_t y = 0; y < result.height; ++y)
        for (uint32_t x = 0; x < result.width; ++x) {
            const float px = float(x) + 0.5f + ox, py = float(y) + 0.5f + oy;
            Pixel sum{};
            float weights = 0;
            auto add = [&](float at, int i) {
                const Pixel t = texel(light, int64_t(int(px + at * sx)), int64_t(int(py + at * sy)));
                for (int c = 0; c < 4; ++c)
                    sum[c] += weight(i) * t[c];
                weights += weight(i);
            };
            for (int i = 0; i < n; ++i)
                add(float(i), i);
            for (int i = 1; i < n; ++i)
                add(-float(i) * ratio, i);
            Pixel& d = result.at(x, y);
            for (int c = 0; c < 3; ++c)
                d[c] += sum[c] / weights;
            d[3] = sum[3] / weights + d[3] * (1 - sum[3] / weights);
        }
}

TEST_F(LightFilterTest, GlowRaysGatherTheLightAlongTheirSpokes)
{
    // A few bright pixels and a bright block on a dark picture: most lines of the rays pass
    // no light at all, those that do gather it from far along their spokes, and in the
    // block the spokes of each cross overlap in full.
    const Picture input = made(120, 90, [](uint32_t x, uint32_t y) {
        const bool block = x >= 20 && x < 44 && y >= 50 && y < 74;
        const bool lit = block || (x == 60 && y == 45) || (x == 0 && y == 89) || (x == 100 && y == 10) ||
            (x == 101 && y == 10);
        return lit ? Pixel{1, 0.95f, 0.9f, 1} : Pixel{0.1f, 0.2f, 0.1f, 0.8f};
    });
    const float gain = 0.4f * 32;
    Picture bright(input.width, input.height);
    for (size_t i = 0; i < input.pixels.size(); ++i)
        bright.pixels[i] = light(input.pixels[i], 0.8f, gain);
    // With a blur of the rays after them (small, and wide enough for the blur's own
    // passes), and the light alone.
    // At a fixed size the rays of the light near the edges reach out of the picture.
    const struct {
        const char* shape;
        float angle;
        float ratio;
        int blur;
        bool lightOnly;
        bool fixed;
    } cases[] = {{"クロス(4本)", 25, 1, 0, false, false}, {"クロス(6本)", -70, 0.6f, 2, false, false},
        {"クロス(4本)", 25, 1, 3, true, false}, {"クロス(4本)", 25, 1, 4, false, false},
        {"クロス(4本)", 25, 1, 2, false, true}, {"クロス(6本)", 10, 0.6f, 0, true, true}};
    for (const auto& c : cases) {
        const auto result = runOne(std::string("effect.name=グロー\n拡散=60\nぼかし=") + std::to_string(c.blur) +
                "\n形状=" + c.shape + "\n角度=" + std::to_string(c.angle) + "\n比率=" + std::to_string(c.ratio * 100) +
                "\n光成分のみ=" + (c.lightOnly ? "1" : "0") + "\nサイズ固定=" + (c.fixed ? "1" : "0") + "\n",
            input);
        const uint32_t grown = c.fixed ? 0 : 60;
        Picture rays(input.width + 2 * grown, input.height + 2 * grown);
        if (c.ratio == 1) {
            addRay(rays, bright, 60, 1, c.angle);
            addRay(rays, bright, 60, 1, c.angle + 90);
        } else {
            for (const float turn : {0.0f, 120.0f, -120.0f})
                addRay(rays, bright, 60, c.ratio, c.angle + turn);
        }
        Picture expected = c.blur > 0 ? boxPass(boxPass(rays, 1, c.blur, 0), 0, c.blur, 0) : rays;
        if (!c.lightOnly)
            for (uint32_t y = 0; y < input.height; ++y)
                for (uint32_t x = 0; x < input.width; ++x) {
                    Pixel& d = expected.at(x + grown + c.blur, y + grown + c.blur);
                    const Pixel& in = input.at(x, y);
                    for (int k = 0; k < 3; ++k)
                        d[k] += in[k];
                    d[3] = in[3] * (1 - d[3]) + d[3];
                }
        EXPECT_TRUE(same(result.image, expected, kPasses)) << c.shape << " blur " << c.blur << (c.fixed ? " fixed" : "");
    }
}

TEST_F(LightFilterTest, GlowBlurGrowsAFixedSizePicture)
{
    const auto result = runOne("effect.name=グロー\nぼかし=3\nサイズ固定=1\n", noisy(30, 20));
    EXPECT_EQ(result.image.width, 36u);
    EXPECT_EQ(result.image.height, 26u);
    const auto grown = runOne("effect.name=グロー\n拡散=10\nぼかし=0\n形状=クロス(6本)\n", noisy(30, 20));
    EXPECT_EQ(grown.image.width, 50u);
    EXPECT_EQ(grown.image.height, 40u);
}

TEST_F(LightFilterTest, BloomGainIsOneAndAQuarterAtFullStrengthAndFiveAtDouble)
{
    // A flat grey with the threshold at 0: the light of every halo is the same flat colour,
    // Y x gain x grey, and four of them are added to the grey.
    const float grey = 0.1f;
    for (const auto& [strength, gain] : {std::pair{"100", 1.25f}, std::pair{"200", 5.0f}}) {
        const auto result = runOne(std::string("effect.name=発光\n強さ=") + strength +
                "\n拡散=10\nしきい値=0\nサイズ固定=1\n",
            filled(40, 40, {grey, grey, grey, 1}));
        const float v = grey + 4 * grey * grey * gain;
        EXPECT_TRUE(near(result.image.at(20, 20), {v, v, v, 1}, kPasses)) << strength;
    }
    const auto grown = runOne("effect.name=発光\n拡散=10\n", noisy(16, 16));
    EXPECT_EQ(grown.image.width, 36u);
}

TEST_F(LightFilterTest, BloomAddsFourBlurredHalosAroundTheGrownObject)
{
    // Halos of 10, 5, 2, 1 inside the grown picture, and of 10, 11, 12, 13 that the picture
    // crops, on a picture whose light is scattered; and the light of two bright pixels on a
    // dark picture, in a light colour.
    const Picture scattered = noisy(15, 11, 5);
    const Picture dark = made(17, 12, [](uint32_t x, uint32_t y) {
        const bool lit = (x == 3 && y == 2) || (x == 12 && y == 9);
        return lit ? Pixel{1, 0.9f, 0.8f, 1} : Pixel{0.1f, 0.2f, 0.1f, 1};
    });
    const Pixel blue{0.2f, 0.4f, 1.0f, 1};
    const struct {
        const Picture& input;
        int speed;
        bool coloured;
    } cases[] = {{scattered, 0, false}, {scattered, 60, false}, {dark, 0, true}};
    for (const auto& c : cases) {
        const auto result = runOne("effect.name=発光\n拡散=10\nしきい値=30\n拡散速度=" + std::to_string(c.speed) +
                (c.coloured ? "\n光色=3366ff\n" : "\n"),
            c.input);
        EXPECT_TRUE(same(result.image, expectedBloom(c.input, 10, 0.3f, c.speed, c.coloured ? &blue : nullptr), kPasses))
            << "speed " << c.speed << (c.coloured ? ", coloured" : "");
    }
}

TEST_F(LightFilterTest, BloomHalosLeaveNoTraceOfAnEarlierPicture)
{
    // The halos' working pictures are not cleared: a bright picture first leaves them full,
    // then lights far apart, in different groups of columns and rows, must still give dark
    // halos everywhere else (the rows one group lights read columns above and below the
    // others' light).
    const Picture bright = filled(80, 60, {1, 1, 1, 1});
    const Picture sparse = made(80, 60, [](uint32_t x, uint32_t y) {
        const bool lit = (x == 3 && y == 2) || (x == 60 && y == 10) || (x == 70 && y == 55);
        return lit ? Pixel{1, 0.9f, 0.8f, 1} : Pixel{0.1f, 0.2f, 0.1f, 1};
    });
    const std::string section = "effect.name=発光\n拡散=10\nしきい値=30\n";
    runOne(section, bright);
    const auto result = runOne(section, sparse);
    EXPECT_TRUE(same(result.image, expectedBloom(sparse, 10, 0.3f, 0, nullptr), kPasses));
}

TEST_F(LightFilterTest, DiffusionAtStrengthZeroGrowsButChangesNoPixel)
{
    const Picture input = noisy(18, 12, 2);
    const auto result = runOne("effect.name=拡散光\n強さ=0\n拡散=5\n", input);
    ASSERT_EQ(result.image.width, 28u);
    ASSERT_EQ(result.image.height, 22u);
    Picture expected(28, 22);
    for (uint32_t y = 0; y < 12; ++y)
        for (uint32_t x = 0; x < 18; ++x)
            expected.at(x + 5, y + 5) = input.at(x, y);
    EXPECT_TRUE(same(result.image, expected, kOnePass));
}

} // namespace
