// The filters that move pixels: 領域拡張, 反転, リサイズ, 極座標変換, ディスプレイスメントマップ,
// ラスター, 波紋 and ワイプ.
#include "FilterTestSupport.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "effect/EffectItemNumber.h"
#include "effect/EffectRequest.h"
#include "effect/filter/DisplacementFilter.h"
#include "effect/filter/MaskRegion.h"
#include "resource/ResourceService.h"
#include "system/FilesTestSupport.h"
#include "system/Text.h"
#include "undo/UpdateFlags.h"

namespace {

using namespace FilterTest;

class DeformFilterTest : public Fixture {};

// The chain of one filter run on a buffer: the result, and whether it is the very input.
struct Same {
    bool picture = false;
    bool inputReturned = false;
};
Same runOnBuffer(const std::string& section, const Picture& input)
{
    FilterHarness::Chain chain;
    chain.add(section);
    auto buffer = FilterHarness::upload(input);
    const Media::ResourceBuffer* before = buffer.get();
    auto out = chain.run(std::move(buffer));
    return {out != nullptr, out.get() == before};
}

// Bilinear sampling at a position in pixels (pixel centres at .5), transparent outside.
Pixel bilinear(const Picture& p, float px, float py)
{
    const float fx = px - 0.5f, fy = py - 0.5f;
    const int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
    const float wx = fx - float(x0), wy = fy - float(y0);
    Pixel out{};
    for (int c = 0; c < 4; ++c) {
        const float top = texel(p, x0, y0)[c] * (1 - wx) + texel(p, x0 + 1, y0)[c] * wx;
        const float bottom = texel(p, x0, y0 + 1)[c] * (1 - wx) + texel(p, x0 + 1, y0 + 1)[c] * wx;
        out[size_t(c)] = top * (1 - wy) + bottom * wy;
    }
    return out;
}

TEST_F(DeformFilterTest, NothingToDoReturnsTheInputBuffer)
{
    for (const char* section : {"effect.name=領域拡張", "effect.name=反転", "effect.name=リサイズ",
             "effect.name=リサイズ\nピクセル数でサイズ指定=1\nX=6\nY=4", "effect.name=ラスター\n横幅=0",
             "effect.name=ラスター\n高さ=0.4", "effect.name=ワイプ\nイン=0\nアウト=0",
             "effect.name=ディスプレイスメントマップ\nサイズ=0.4", "effect.name=ディスプレイスメントマップ\n縦横比=-100"}) {
        const Same r = runOnBuffer(section, noisy(6, 4));
        EXPECT_TRUE(r.picture) << section;
        EXPECT_TRUE(r.inputReturned) << section;
    }
    // A ripple of no height still makes a new, equal picture.
    const Picture input = noisy(9, 7);
    const auto flat = runOne("effect.name=波紋\n高さ=0", input);
    EXPECT_TRUE(same(flat.image, input, kOnePass));
    EXPECT_FALSE(runOnBuffer("effect.name=波紋\n高さ=0", input).inputReturned);
}

TEST_F(DeformFilterTest, ExpandAddsMarginsTransparentOrRepeatingTheBorder)
{
    const Picture input = noisy(5, 4);
    const auto plain = runOne("effect.name=領域拡張\n上=2\n左=1\n右=3", input);
    EXPECT_TRUE(same(plain.image, made(9, 6, [&](uint32_t x, uint32_t y) { return texel(input, int(x) - 1, int(y) - 2); }),
        kOnePass));
    EXPECT_EQ(plain.placement.centreX, 0) << "the centre is not corrected";

    const auto repeated = runOne("effect.name=領域拡張\n右=10\n塗りつぶし=1", input);
    EXPECT_TRUE(same(repeated.image,
        made(15, 4, [&](uint32_t x, uint32_t y) { return texel(input, int(x), int(y), true); }), kOnePass));
}

TEST_F(DeformFilterTest, ExpandOfALargePictureWritesEveryPixelOfAReusedImage)
{
    // Large enough that the inside is copied and only the margins drawn; each form runs after
    // the other, so the image it writes into may hold the other's pixels.
    const Picture input = noisy(150, 90, 7);
    const struct {
        int top, bottom, left, right;
    } cases[] = {{20, 3, 7, 30}, {0, 0, 5, 0}, {0, 12, 0, 1}};
    for (const auto& c : cases)
        for (bool repeat : {true, false, true}) {
            std::ostringstream section;
            section << "effect.name=領域拡張\n上=" << c.top << "\n下=" << c.bottom << "\n左=" << c.left << "\n右="
                    << c.right << "\n塗りつぶし=" << repeat;
            const auto r = runOne(section.str(), input);
            const Picture expected = made(uint32_t(150 + c.left + c.right), uint32_t(90 + c.top + c.bottom),
                [&](uint32_t x, uint32_t y) { return texel(input, int(x) - c.left, int(y) - c.top, repeat); });
            EXPECT_TRUE(same(r.image, expected, kOnePass)) << section.str();
        }
}

TEST_F(DeformFilterTest, InvertFlipsAndInvertsLuminanceHueAndTransparency)
{
    const Picture input = noisy(5, 3);
    const auto flipped = runOne("effect.name=反転\n上下反転=1\n左右反転=1", input);
    EXPECT_TRUE(same(flipped.image, made(5, 3, [&](uint32_t x, uint32_t y) { return input.at(4 - x, 2 - y); }),
        kOnePass));

    // Transparent turns opaque white, opaque turns into a hole, half keeps its colour at 1 - a.
    const Picture holes = made(3, 1, [](uint32_t x, uint32_t) {
        return x == 0 ? Pixel{0, 0, 0, 0} : x == 1 ? Pixel{0.2f, 0.4f, 0.6f, 1} : Pixel{0.1f, 0.2f, 0.3f, 0.5f};
    });
    const auto alpha = runOne("effect.name=反転\n透明度反転=1", holes);
    EXPECT_TRUE(near(alpha.image.at(0, 0), {1, 1, 1, 1}, kOnePass));
    EXPECT_TRUE(near(alpha.image.at(1, 0), {0, 0, 0, 0}, kOnePass));
    EXPECT_TRUE(near(alpha.image.at(2, 0), {0.1f, 0.2f, 0.3f, 0.5f}, kOnePass));

    // Luminance: black to white; hue: red to the colour of negated chroma at equal luminance.
    const Picture colours = made(2, 1, [](uint32_t x, uint32_t) { return x == 0 ? Pixel{0, 0, 0, 1} : Pixel{1, 0, 0, 1}; });
    const auto luminance = runOne("effect.name=反転\n輝度反転=1", colours);
    EXPECT_TRUE(near(luminance.image.at(0, 0), {1, 1, 1, 1}, kPasses));
    const auto hue = runOne("effect.name=反転\n色相反転=1", colours);
    const float y = 0.299f, u = 0.169f, v = -0.5f;
    EXPECT_TRUE(near(hue.image.at(1, 0), {y + 1.402f * v, y - 0.344f * u - 0.714f * v, y + 1.772f * u, 1}, kPasses));

    // Both at once on translucent colours, against the straight-colour formula.
    const auto both = runOne("effect.name=反転\n輝度反転=1\n色相反転=1", input);
    EXPECT_TRUE(same(both.image, made(5, 3, [&](uint32_t x, uint32_t yy) {
        const Pixel p = input.at(x, yy);
        const float a = p[3], r = p[0] / a, g = p[1] / a, b = p[2] / a;
        const float ly = 1 - (0.299f * r + 0.587f * g + 0.114f * b);
        const float lu = -(-0.169f * r - 0.331f * g + 0.5f * b), lv = -(0.5f * r - 0.419f * g - 0.081f * b);
        return Pixel{(ly + 1.402f * lv) * a, (ly - 0.344f * lu - 0.714f * lv) * a, (ly + 1.772f * lu) * a, a};
    }), kPasses));
}

TEST_F(DeformFilterTest, ResizeScalesToSizesOrNothing)
{
    const Picture input = noisy(4, 3);
    const auto doubled = runOne("effect.name=リサイズ\n拡大率=200\n補間なし=1", input);
    EXPECT_TRUE(same(doubled.image, made(8, 6, [&](uint32_t x, uint32_t y) { return input.at(x / 2, y / 2); }),
        kOnePass));
    // Half as large again: 5 x 3 becomes 8 x 5 (sizes rounded), the picture spread over that
    // size as a whole.
    const Picture odd = noisy(5, 3);
    const auto spread = runOne("effect.name=リサイズ\n拡大率=150\n補間なし=1", odd);
    EXPECT_TRUE(same(spread.image, made(8, 5, [&](uint32_t x, uint32_t y) {
        return odd.at(uint32_t((float(x) + 0.5f) * 5 / 8), uint32_t((float(y) + 0.5f) * 3 / 5));
    }), kOnePass));

    const auto pixels = runOne("effect.name=リサイズ\nピクセル数でサイズ指定=1\nX=320\nY=240", input);
    EXPECT_EQ(pixels.image.width, 320u);
    EXPECT_EQ(pixels.image.height, 240u);

    // Shrinking averages each pixel's footprint through a grid of bilinear samples (edges
    // clamped), trunc(f / 2 + 1.5) of them across a footprint of f pixels: 3 x 3 at a
    // quarter, 2 x 3 at a half by a third.
    const Picture big = noisy(12, 12);
    auto bilinear = [&](float u, float v, int c) {
        auto at = [&](int x, int y) {
            return big.at(uint32_t(std::clamp(x, 0, 11)), uint32_t(std::clamp(y, 0, 11)))[size_t(c)];
        };
        const float x = u - 0.5f, y = v - 0.5f;
        const int x0 = int(std::floor(x)), y0 = int(std::floor(y));
        const float fx = x - float(x0), fy = y - float(y0);
        const float top = at(x0, y0) + fx * (at(x0 + 1, y0) - at(x0, y0));
        const float bottom = at(x0, y0 + 1) + fx * (at(x0 + 1, y0 + 1) - at(x0, y0 + 1));
        return top + fy * (bottom - top);
    };
    const struct {
        const char* section;
        uint32_t width, height;
        float footprint[2];
        int cells[2];
    } shrinks[] = {
        {"effect.name=リサイズ\n拡大率=25", 3, 3, {4, 4}, {3, 3}},
        {"effect.name=リサイズ\nX=50\nY=33.3333333", 6, 4, {2, 3}, {2, 3}},
    };
    for (const auto& shrink : shrinks) {
        const auto small = runOne(shrink.section, big);
        ASSERT_EQ(small.image.width, shrink.width) << shrink.section;
        ASSERT_EQ(small.image.height, shrink.height) << shrink.section;
        const float fx = shrink.footprint[0], fy = shrink.footprint[1];
        for (uint32_t y = 0; y < shrink.height; ++y)
            for (uint32_t x = 0; x < shrink.width; ++x) {
                Pixel mean{};
                for (int j = 0; j < shrink.cells[1]; ++j)
                    for (int i = 0; i < shrink.cells[0]; ++i)
                        for (int c = 0; c < 4; ++c)
                            mean[size_t(c)] += bilinear(float(x) * fx + fx * (float(i) + 0.5f) / float(shrink.cells[0]),
                                                   float(y) * fy + fy * (float(j) + 0.5f) / float(shrink.cells[1]), c)
                                / float(shrink.cells[0] * shrink.cells[1]);
                EXPECT_TRUE(near(small.image.at(x, y), mean, kSampler)) << shrink.section << " " << x << ", " << y;
            }
    }

    for (const char* none : {"effect.name=リサイズ\n拡大率=0", "effect.name=リサイズ\nX=10\n拡大率=1"})
        EXPECT_FALSE(runOne(none, input).picture) << none;
}

TEST_F(DeformFilterTest, PolarTransformMakesACentredSquare)
{
    const auto r = runOne("effect.name=極座標変換", filled(30, 20, {1, 1, 1, 1}));
    const uint32_t side = uint32_t(std::ceil(2.0 * 50 / 3.141592653589793));
    ASSERT_EQ(r.image.width, side);
    ASSERT_EQ(r.image.height, side);
    EXPECT_EQ(r.placement.centreX, 0);
    // Opaque inside the outer circle, transparent outside it.
    EXPECT_NEAR(r.image.at(side / 2 + 5, side / 2)[3], 1.0f, kSampler);
    EXPECT_EQ(r.image.at(0, 0)[3], 0.0f);

    // Rows become circles: at distance d from the centre the picture's row d x H / rsize.
    const Picture rows = made(30, 20, [](uint32_t, uint32_t y) { return Pixel{float(y) / 19, 0, 0, 1}; });
    const auto rings = runOne("effect.name=極座標変換", rows);
    const double rsize = 50 / 3.141592653589793;
    for (uint32_t x = 18; x < 30; ++x) {
        const double dx = x + 0.5 - rsize, dy = 16.5 - rsize;
        const float v = float(std::sqrt(dx * dx + dy * dy) * 20 / rsize);
        ASSERT_TRUE(near(rings.image.at(x, 16), bilinear(rows, 15, v), kSampler)) << x;
    }
}

// A folder with one-colour map pictures, removed at the end.
class DisplacementTest : public DeformFilterTest {
protected:
    void SetUp() override
    {
        DeformFilterTest::SetUp();
        root = FilesTest::makeTempFolder();
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
        DeformFilterTest::TearDown();
    }
    std::string map(const char* name, QColor colour)
    {
        QImage image(16, 16, QImage::Format_RGBA8888);
        image.fill(colour);
        const std::string path = root + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    std::string root;
};

TEST_F(DisplacementTest, MapValuesMoveThePicture)
{
    const Picture input = noisy(160, 4);
    const std::string fit = "effect.name=ディスプレイスメントマップ\nぼかし=0\n元のサイズに合わせる=1\n";
    // Mid-grey and transparent maps hold no value. Pictures are read in 8 bits, where grey
    // 128 is 1/510 above the middle: a strength of 1 keeps that shift to a sampler step.
    const auto grey = runOne(fit + "変形X=1\n変形Y=1\nマップの種類=" + map("grey.png", QColor(128, 128, 128)), input);
    EXPECT_TRUE(same(grey.image, input, 2 * kSampler));
    const auto clear = runOne(fit + "変形X=100\n変形Y=100\nマップの種類=" + map("clear.png", QColor(0, 0, 0, 0)), input);
    EXPECT_TRUE(same(clear.image, input, kSampler));

    // Full red moves by 変形X inside the map; its border softens into the transparent
    // outside, so only pixels whose four map samples lie within it are checked.
    const auto red = runOne(fit + "変形X=100\nマップの種類=" + map("red.png", QColor(255, 0, 0)), input);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 5; x < 60; ++x)
            ASSERT_TRUE(near(red.image.at(x, y), input.at(x + 100, y), kSampler)) << x << ", " << y;

    // A named buffer of the frame serves as the map too.
    const auto named = runOne("effect.name=ディスプレイスメントマップ\nぼかし=0\n元のサイズに合わせる=1\n変形X=100\nマップの種類=*map",
        input, [](FilterHarness::Chain& chain) {
            chain.namedBuffers().add("map", FilterHarness::upload(filled(16, 16, {1, 0, 0, 1})));
        });
    for (uint32_t x = 5; x < 60; ++x)
        ASSERT_TRUE(near(named.image.at(x, 1), input.at(x + 100, 1), kSampler)) << x;

    // A map placed away from the picture moves nothing.
    const auto away = runOne("effect.name=ディスプレイスメントマップ\nぼかし=0\nX=2000\n変形X=100\nマップの種類="
            + root + "/red.png",
        input);
    EXPECT_TRUE(same(away.image, input, kSampler));
}

TEST_F(DisplacementTest, ZoomAndTurnModes)
{
    const Picture input = noisy(32, 32);
    const std::string fit = "effect.name=ディスプレイスメントマップ\nぼかし=0\n元のサイズに合わせる=1\n";
    // Zoom 100 with full red and green: each pixel shows the picture halfway to the map's
    // centre (the middle of the picture), so it is magnified twice there.
    const auto zoom = runOne(fit + "変形方法=拡大変形\n拡大変形=100\nマップの種類=" + map("yellow.png", QColor(255, 255, 0)), input);
    for (uint32_t y = 4; y < 28; ++y)
        for (uint32_t x = 4; x < 28; ++x)
            ASSERT_TRUE(near(zoom.image.at(x, y), bilinear(input, (x + 0.5f + 16) / 2, (y + 0.5f + 16) / 2), kSampler))
                << x << ", " << y;
    // Turn 100 with full red turns every corner by a whole turn: nothing moves.
    const auto turn = runOne(fit + "変形方法=回転変形\n回転変形=100\nマップの種類=" + map("red.png", QColor(255, 0, 0)), input);
    for (uint32_t y = 4; y < 28; ++y)
        for (uint32_t x = 4; x < 28; ++x)
            ASSERT_TRUE(near(turn.image.at(x, y), input.at(x, y), kSampler)) << x << ", " << y;
}

TEST_F(DisplacementTest, AMapTexelOnPixelReadsAsTheTurnedOne)
{
    // Unturned at its own size the map is read texel by texel; a whole turn reads it
    // filtered at the same points, and every mode must give the same picture.
    const Picture input = noisy(64, 48);
    const std::string base = "effect.name=ディスプレイスメントマップ\nサイズ=24\nぼかし=3\n";
    for (const char* mode : {"変形X=20\n変形Y=-10\n", "変形方法=拡大変形\n拡大変形=60\n", "変形方法=回転変形\n回転変形=30\n"}) {
        const auto texels = runOne(base + mode, input);
        const auto filtered = runOne(base + mode + "回転=360\n", input);
        EXPECT_FALSE(same(texels.image, input, kSampler)) << mode;
        EXPECT_TRUE(same(texels.image, filtered.image, 2 * kSampler)) << mode;
    }
}

// The displacement of every pixel by a map placed at (x, y) from the middle, turned by angle
// degrees and shown at mapWidth x mapHeight, with the mode's len: four bilinear map samples,
// their footprint, then one bilinear sample or the mean of a grid over the footprint.
Picture displaced(const Picture& input, const Picture& map, float x, float y, double angle, float mapWidth,
    float mapHeight, int mode, const float len[2])
{
    const float s = float(std::sin(angle * M_PI / 180)), c = float(std::cos(angle * M_PI / 180));
    const float offset[2] = {-float(input.width) / 2 - x, -float(input.height) / 2 - y};
    const float step[2] = {1 / mapWidth, 1 / mapHeight};
    return made(input.width, input.height, [&](uint32_t px, uint32_t py) {
        const float P[2] = {float(px) + 0.5f, float(py) + 0.5f};
        const float q[2] = {P[0] + offset[0], P[1] + offset[1]};
        const float p[2] = {q[0] + 0.5f, q[1] + 0.5f};
        const float u = (p[0] * c + p[1] * s - 0.5f) * step[0] + 0.5f;
        const float v = (-p[0] * s + p[1] * c - 0.5f) * step[1] + 0.5f;
        float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
        for (int k = 0; k < 4; ++k) {
            const float dx = float(k & 1), dy = float(k >> 1);
            const Pixel m = bilinear(map, (u + dx * step[0]) * float(map.width), (v + dy * step[1]) * float(map.height));
            if (mode == 2) {
                // The pixel's corner k turned about the map's middle by its own angle.
                const float a = (m[0] - m[3] * 0.5f) * len[0];
                const float cx = q[0] + dx, cy = q[1] + dy;
                const float turned[2] = {cx * std::cos(a) - cy * std::sin(a), cx * std::sin(a) + cy * std::cos(a)};
                for (int i = 0; i < 2; ++i) {
                    lo[i] = std::min(lo[i], turned[i] - q[i] - 0.5f);
                    hi[i] = std::max(hi[i], turned[i] - q[i] - 0.5f);
                }
                continue;
            }
            for (int i = 0; i < 2; ++i) {
                const float value = (m[size_t(i)] - m[3] * 0.5f) * len[i] * (mode == 1 ? q[i] : 1.0f);
                lo[i] = std::min(lo[i], value);
                hi[i] = std::max(hi[i], value);
            }
        }
        const float centre[2] = {P[0] + (lo[0] + hi[0]) / 2, P[1] + (lo[1] + hi[1]) / 2};
        const float e[2] = {hi[0] - lo[0], hi[1] - lo[1]};
        if (std::fabs(e[0]) < 1.05f && std::fabs(e[1]) < 1.05f)
            return bilinear(input, centre[0], centre[1]);
        const int n[2] = {int(std::min(std::fabs(e[0]) / 2 + 1.5f, 16.0f)), int(std::min(std::fabs(e[1]) / 2 + 1.5f, 16.0f))};
        Pixel mean{};
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i) {
                const Pixel sample = bilinear(input, centre[0] - e[0] / 2 + e[0] / float(n[0]) * (float(i) + 0.5f),
                    centre[1] - e[1] / 2 + e[1] / float(n[1]) * (float(j) + 0.5f));
                for (size_t k = 0; k < 4; ++k)
                    mean[k] += sample[k] / float(n[0] * n[1]);
            }
        return mean;
    });
}

TEST_F(DisplacementTest, AMapOverPartOfThePictureMovesWhatItCoversAndNothingElse)
{
    // A map of 12 x 10 texels in steps of a sixteenth (exact in half floats), every pixel's
    // four samples different; placed over part of the picture and beyond its edges. Strengths
    // keep footprints off the whole numbers where the grid of samples changes.
    const Picture input = noisy(64, 48);
    const Picture map = made(12, 10, [](uint32_t x, uint32_t y) {
        return Pixel{float((x * 5 + y) % 17) / 16, float((y * 3 + x * 2) % 17) / 16, 0, 1};
    });
    const struct {
        const char* items;
        float x, y;
        double angle;
        float mapWidth, mapHeight;
        int mode;
        float len[2];
    } cases[] = {
        // Turned and enlarged (the longer side at 20 pixels).
        {"X=5\nY=-3\n回転=30\nサイズ=20\n変形X=6\n変形Y=-4\n", 5, -3, 30, 20, 20.0f * 10 / 12, 0, {12, -8}},
        // At its own size, texel on pixel.
        {"X=7\nY=4\nサイズ=12\n変形X=6.3\n変形Y=-4.1\n", 7, 4, 0, 12, 10, 0, {12.6f, -8.2f}},
        // Across the left and the bottom edge.
        {"X=-30\nY=20\n回転=-45\nサイズ=24\n変形方法=拡大変形\n拡大変形=40\n", -30, 20, -45, 24, 20, 1,
            {2 / 1.4f - 2, 2 / 1.4f - 2}},
        // Each corner of a pixel turned by its own angle.
        {"X=10\nY=-8\n回転=15\nサイズ=18\n変形方法=回転変形\n回転変形=20\n", 10, -8, 15, 18, 15, 2,
            {float(0.2 * -12.566370614359172), 0}},
    };
    for (const auto& c : cases) {
        const auto r = runOne(std::string("effect.name=ディスプレイスメントマップ\nぼかし=0\nマップの種類=*map\n") + c.items,
            input, [&](FilterHarness::Chain& chain) { chain.namedBuffers().add("map", FilterHarness::upload(map)); });
        EXPECT_FALSE(same(r.image, input, kSampler)) << c.items;
        EXPECT_TRUE(same(r.image, displaced(input, map, c.x, c.y, c.angle, c.mapWidth, c.mapHeight, c.mode, c.len),
            kSampler)) << c.items;
    }
}

TEST_F(DisplacementTest, TheModeEnablesOnlyItsOwnStrengths)
{
    auto effect = defaultEffect<Effect::DisplacementFilter>(u"ディスプレイスメントマップ")->clone();
    System::IniFile document;
    document.loadMemory("[0]\n変形方法=回転変形\n");
    effect->loadIniSectionParameter(document.getSection("0"));
    effect->updateItemStates();
    std::vector<std::u16string> enabled;
    for (size_t i = 0; i < effect->items.size(); ++i)
        if (auto* number = dynamic_cast<Effect::EffectItemNumber*>(effect->items[i])) {
            EXPECT_TRUE(number->shown) << System::WideToUtf8(number->name);
            if (number->enabled)
                enabled.push_back(number->name);
        }
    EXPECT_EQ(enabled, (std::vector<std::u16string>{u"X", u"Y", u"回転", u"サイズ", u"縦横比", u"ぼかし", u"回転変形"}));

    // A changed item redraws the panes that show the effect, and is left to the framework.
    Undo::UpdateFlags flags;
    Effect::EffectRequest request;
    request.code = Effect::EffectRequest::kItemChanged;
    request.edit = &flags;
    EXPECT_FALSE(effect->onRequest(request));
    EXPECT_TRUE(flags.refreshSetting);
}

TEST_F(DisplacementTest, FigureMasksAreKeptUntilAKeyChangesAndStayBounded)
{
    using Cache = Effect::MaskRegion::FigureCache;
    Cache cache;
    int made = 0;
    auto get = [&](const Cache::Key& key, uint32_t side = 4) {
        return cache.get(key, [&] {
            ++made;
            return Cache::Entry{{}, Media::ResourceBuffer::createForFullDraw(side, side), 1};
        });
    };
    const Cache::Key first{3, 40, 5, 1920, 1080, u"", 0};
    const auto kept = get(first);
    EXPECT_EQ(get(first).image, kept.image);
    EXPECT_EQ(made, 1);
    // Every part of the key tells masks apart.
    Cache::Key changed[6] = {first, first, first, first, first, first};
    changed[0].figure = 4;
    changed[1].size = 41;
    changed[2].blur = 6;
    changed[3].sceneWidth = 1280;
    changed[4].sceneHeight = 720;
    changed[5].written = 1;
    for (const Cache::Key& key : changed)
        EXPECT_NE(get(key).image, kept.image);
    EXPECT_EQ(made, 7);
    EXPECT_EQ(cache.size(), Cache::kEntries);
    // The oldest went; a mask over the byte limit is handed out but not kept.
    get(first);
    EXPECT_EQ(made, 8);
    Cache::Key large = first;
    large.size = 4000;
    get(large, 2900);
    get(large, 2900);
    EXPECT_EQ(made, 10);
    EXPECT_EQ(cache.size(), Cache::kEntries);
}

TEST_F(DeformFilterTest, RasterGrowsByTwiceItsAmplitudeAndRepeatsItself)
{
    const Picture input = noisy(20, 16);
    const auto across = runOne("effect.name=ラスター\n横幅=5\n高さ=8", input);
    EXPECT_EQ(across.image.width, 30u);
    EXPECT_EQ(across.image.height, 16u);
    const auto down = runOne("effect.name=ラスター\n横幅=5\n高さ=8\n縦ラスター=1", input);
    EXPECT_EQ(down.image.width, 20u);
    EXPECT_EQ(down.image.height, 26u);

    // Standing still without a cycle; the random wave the same on every run.
    auto at = [&](const std::string& items, int32_t frame) {
        return runOne("effect.name=ラスター\n横幅=5\n高さ=8\n" + items, input, [&](auto& c) { c.setFrame(frame); }).image;
    };
    EXPECT_TRUE(same(at("周期=0", 0), at("周期=0", 17), 0));
    EXPECT_FALSE(same(at("周期=1", 0), at("周期=1", 17), 0));
    EXPECT_TRUE(same(at("ランダム振幅=1", 5), at("ランダム振幅=1", 5), 0));

    // Each row shifted and smeared over the range the wave covers between its neighbours;
    // the phase is 0 at the middle row: cycle = 8 x (16 / 8 + 1) - 16 / 2.
    const auto still = at("周期=0", 0);
    auto wave = [](int p) { return std::sin((p + 16.0) * 2 * 3.141592653589793 / 8); };
    const Picture expected = made(30, 16, [&](uint32_t x, uint32_t y) {
        const double w0 = wave(int(y) - 1), w1 = wave(int(y) + 1);
        const int lo = int(std::trunc(std::min(w0, w1) * 5 + 0.5)), hi = int(std::trunc(std::max(w0, w1) * 5 + 0.5));
        Pixel sum{};
        for (int k = lo; k <= hi; ++k)
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] += texel(input, int(x) - 5 + k, y)[size_t(c)] / float(hi - lo + 1);
        return sum;
    });
    EXPECT_TRUE(same(still, expected, kPasses));
}

TEST_F(DeformFilterTest, RandomRasterSumsNineNoisySinesAndReadsNothingBeforeTheNoise)
{
    // The smoothed noise the shader reads (256 x 256 single floats).
    auto& noiseImage = Resource::ResourceService::Get().smoothedNoiseImage();
    std::vector<float> noise(256 * 256);
    noiseImage.readBack(noise.data(), 256 * 4);
    auto at = [&](int column, int row) { return column < 0 || row < 0 ? 0.0f : noise[size_t(row) * 256 + size_t(column)]; };
    auto wrap = [](float position, int first) {
        const int n = int(std::trunc(position)) + first;
        return n < 0 ? -(-n % 256) : n % 256;
    };
    // Frame 30 at 周期 -4.3: cycle = 1 x (-4.3 x 8) + 8 x (16 / 8 + 1) - 8, so the first rows
    // have negative indices, which read 0. A wide amplitude makes every noise value count.
    const float cycle = 1.0f * (-4.3f * 8) + 24 - 8;
    auto wave = [&](int p) {
        const float weights[9] = {16, 8, 4, 8, 4, 2, 4, 2, 1};
        float sum = 0;
        for (int m = 0; m < 3; ++m) {
            const float octave = float(1 << m);
            const float u1 = (float(p) + cycle) * octave, u2 = (float(p) + cycle * 0.5f) * octave,
                        u3 = (float(p) + cycle * 0.25f) * octave;
            const int n1 = wrap(u1 * 0.125f, 1 + m), n2 = wrap(u2 * 0.125f, 7 + m), n3 = wrap(u3 * 0.125f, 13 + m);
            const float k = 6.2831855f / 8;
            sum += weights[m * 3] * std::sin(u1 * k) * at(n1, 0) + weights[m * 3 + 1] * std::sin(u2 * k) * at(7 + m, n2)
                + weights[m * 3 + 2] * std::sin(u3 * k) * at(n3, n3);
        }
        return sum / 49;
    };
    const Picture input = noisy(20, 16);
    const auto r = runOne("effect.name=ラスター\n横幅=100\n高さ=8\n周期=-4.3\nランダム振幅=1", input,
        [](FilterHarness::Chain& c) { c.setFrame(30); });
    const Picture expected = made(220, 16, [&](uint32_t x, uint32_t y) {
        const float w0 = wave(int(y) - 1), w1 = wave(int(y) + 1);
        const int lo = int(std::trunc(std::min(w0, w1) * 100 + 0.5f)), hi = int(std::trunc(std::max(w0, w1) * 100 + 0.5f));
        Pixel sum{};
        for (int k = lo; k <= hi; ++k)
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] += texel(input, int(x) - 100 + k, y)[size_t(c)] / float(hi - lo + 1);
        return sum;
    });
    EXPECT_TRUE(same(r.image, expected, kPasses));
}

TEST_F(DeformFilterTest, RippleLeavesTheCentreAndMovesAlongTheRadius)
{
    const Picture input = noisy(21, 21);
    // Half a wavelength behind the front every pixel shows the picture from nearer the centre.
    const auto r = runOne("effect.name=波紋\n幅=30\n高さ=15\n速度=0", input);
    EXPECT_TRUE(near(r.image.at(10, 10), input.at(10, 10), kOnePass)) << "the centre is never moved";
    EXPECT_FALSE(same(r.image, input, kSampler));
    // At t = 0 every pixel lies in ripple -1: s = (cos(2 pi (1 - r / 60)) - 1) x 7.5 / r.
    for (uint32_t y = 0; y < 21; ++y)
        for (uint32_t x = 0; x < 21; ++x) {
            const float dx = x + 0.5f - 10.5f, dy = y + 0.5f - 10.5f, d = std::sqrt(dx * dx + dy * dy);
            if (d <= 0)
                continue;
            const float s = (std::cos(6.2831855f * (1 - d / 60)) - 1) * 7.5f / d;
            ASSERT_TRUE(near(r.image.at(x, y), bilinear(input, x + 0.5f + dx * s, y + 0.5f + dy * s), kSampler))
                << x << ", " << y;
        }
    // With a ripple count nothing exists before the front has moved.
    const auto none = runOne("effect.name=波紋\n幅=30\n高さ=15\n速度=0\n波紋数=1", input);
    EXPECT_TRUE(same(none.image, input, kOnePass));
}

TEST_F(DeformFilterTest, WipeHidesThePictureThroughTheMaskAsItFades)
{
    const Picture input = filled(20, 20, {1, 1, 1, 1});
    auto at = [&](const std::string& items, int32_t frame) {
        return runOne("effect.name=ワイプ\nぼかし=0\nアウト=0\n" + items, input, [&](auto& c) { c.setFrame(frame); });
    };
    const auto hidden = at("イン=1", 0);
    EXPECT_TRUE(same(hidden.image, filled(20, 20, {0, 0, 0, 0}), kOnePass));
    const auto shown = at("イン=1", 30);
    EXPECT_TRUE(same(shown.image, input, 0));
    // Halfway some of the picture shows, and the inverted mask shows the rest.
    const auto half = at("イン=1", 15), inverted = at("イン=1\n反転(イン)=1", 15);
    float sum = 0, shownPixels = 0;
    for (uint32_t i = 0; i < 400; ++i) {
        sum += half.image.pixels[i][3] + inverted.image.pixels[i][3];
        shownPixels += half.image.pixels[i][3];
    }
    EXPECT_GT(shownPixels, 20);
    EXPECT_LT(shownPixels, 380);
    EXPECT_NEAR(sum, 400, 4);
}

} // namespace
