// The keys, the colour-range conversion and the edge extraction through the harness,
// against hand-computed values and CPU references of their formulas.
#include "FilterTestSupport.h"

#include <algorithm>
#include <cmath>

#include "effect/EffectItemCheck.h"
#include "effect/EffectRequest.h"
#include "effect/filter/ChromaKeyFilter.h"
#include "effect/filter/ColorMath.h"
#include "media/Direct3DService.h"
#include "system/FilesTestSupport.h"

namespace {

using namespace FilterTest;
using Effect::ColorMath::fromYuv;
using Effect::ColorMath::toYuv;

class KeyEdgeFilterTest : public Fixture {};

Picture stored(const Picture& p) { return FilterHarness::readBack(*FilterHarness::upload(p)); }

const Pixel kGreen{0, 1, 0, 1}, kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

// Columns 0 to split - 1 of one colour, the rest of another.
Picture halves(uint32_t w, uint32_t h, uint32_t split, Pixel left, Pixel right)
{
    return made(w, h, [=](uint32_t x, uint32_t) { return x < split ? left : right; });
}

bool finite(const Picture& p)
{
    for (const Pixel& px : p.pixels)
        for (float c : px)
            if (!std::isfinite(c))
                return false;
    return true;
}

TEST_F(KeyEdgeFilterTest, KeysWithoutAKeyColourLeaveThePictureUntouchedWithoutAMessage)
{
    FilesTest::LogCatcher log;
    const Picture input = stored(noisy(12, 9));
    for (const char* name : {"クロマキー", "カラーキー", "特定色域変換"}) {
        FilterHarness::Chain chain;
        chain.add(std::string("effect.name=") + name + "\n");
        auto buffer = FilterHarness::upload(input);
        const auto* address = buffer.get();
        auto out = chain.run(std::move(buffer));
        EXPECT_EQ(out.get(), address) << name;
        EXPECT_TRUE(same(FilterHarness::readBack(*out), input, 0)) << name;
    }
    EXPECT_TRUE(log.of("ERROR").empty());
    EXPECT_TRUE(log.of("WARN").empty());
}

TEST_F(KeyEdgeFilterTest, ChromaKeyRemovesTheKeyColourAndSoftensTheBorderOfWhatItKeeps)
{
    const Picture input = halves(12, 6, 6, kGreen, kRed);
    // Even without ranges the key colour itself goes.
    const auto hard = runOne("effect.name=クロマキー\n色相範囲=0\n彩度範囲=0\n境界補正=0\n基準色=00ff00\n", input);
    EXPECT_TRUE(same(hard.image, halves(12, 6, 6, {}, kRed), kPasses));
    // With a border of 1 a kept pixel beside the key loses a third of its neighbours:
    // 1 + (6/9 - 1).
    const auto soft = runOne("effect.name=クロマキー\n基準色=00ff00\n", input);
    const float w = 1 + (6.0f / 9 - 1);
    EXPECT_TRUE(near(soft.image.at(6, 3), {w, 0, 0, w}, kPasses));
    EXPECT_TRUE(near(soft.image.at(8, 3), kRed, kPasses));
    EXPECT_TRUE(near(soft.image.at(3, 3), {0, 0, 0, 0}, 0));

    // Wider borders, summed in passes of their own, follow the same rule: at 境界補正 4 one
    // removed column of nine leaves 1 + 4 (8/9 - 1), four leave nothing.
    const auto wide = runOne("effect.name=クロマキー\n境界補正=4\n基準色=00ff00\n", halves(20, 10, 10, kGreen, kRed));
    const float eightNinths = 1 + 4 * (72.0f / 81 - 1);
    EXPECT_TRUE(near(wide.image.at(13, 5), {eightNinths, 0, 0, eightNinths}, kPasses));
    EXPECT_TRUE(near(wide.image.at(10, 5), {0, 0, 0, 0}, kPasses));
    EXPECT_TRUE(near(wide.image.at(14, 5), kRed, kPasses));

    // A grey key measures saturation against 0.001, never against 0.
    const auto grey = runOne("effect.name=クロマキー\n基準色=808080\n", stored(noisy(10, 10)));
    EXPECT_TRUE(finite(grey.image));
}

// The chroma key's keep weight of a premultiplied pixel, as the formulas say: hue over pi by
// atan2, its distance taken round the circle.
float chromaWeight(const Pixel& p, const Pixel& key, float hueRange, float saturationRange)
{
    if (p[3] < 0.001f)
        return 0;
    const auto k = toYuv(key), c = toYuv({p[0] / p[3], p[1] / p[3], p[2] / p[3], 1});
    // A grey key has no hue: every hue is in its range.
    const bool grey = !(std::hypot(k.u, k.v) >= 0.001f);
    const float keyS = std::max(std::hypot(k.u, k.v), 0.001f);
    const float keyH = float(std::atan2(k.v, k.u) / M_PI);
    const float h = c.u == 0 && c.v == 0 ? 0.0f : float(std::atan2(c.v, c.u) / M_PI);
    float dh = std::fabs(h - keyH);
    if (dh >= 1)
        dh = 2 - dh;
    const float outside = grey ? 0.0f : std::max(dh - hueRange / 256, 0.0f);
    const float s = std::hypot(c.u, c.v);
    return std::min(8 * (outside + std::max(std::fabs(s - keyS) - saturationRange * keyS / 256, 0.0f)), 1.0f);
}

TEST_F(KeyEdgeFilterTest, ChromaKeyWeighsEveryHueByItsAngleFromTheKeyAllRoundTheCircle)
{
    // Keys in each quadrant of the chroma plane and a grey one, a hue range whose soft edge
    // many of the random colours fall in, and a saturation range wide enough to leave the
    // hue to decide.
    // With a border of b each weight is corrected by the (2b + 1)^2 around it: the default 1,
    // and 3, the widest summed where the weights are applied, which adds up the most of their
    // rounding. An odd width leaves the last column alone in its texel of packed weights; the
    // small pictures are narrower and lower than the neighbourhood.
    const struct {
        uint32_t w, h;
    } sizes[] = {{39, 30}, {1, 1}, {3, 1}, {2, 5}};
    for (const auto& size : sizes) {
        const uint32_t kW = size.w, kH = size.h;
        const Picture input = stored(noisy(kW, kH, 7));
        for (const char* key : {"00ff00", "0000ff", "ff00ff", "ff8000", "20c0a0", "808080"})
            for (int border : {0, 1, 3}) {
                const uint32_t rgb = uint32_t(std::stoul(key, nullptr, 16));
                const Pixel k{float(rgb >> 16) / 255, float((rgb >> 8) & 255) / 255, float(rgb & 255) / 255, 1};
                auto weight = [&](int64_t x, int64_t y) {
                    return x < 0 || y < 0 || x >= kW || y >= kH
                        ? 0.0f
                        : chromaWeight(input.at(uint32_t(x), uint32_t(y)), k, 48, 256);
                };
                const auto result = runOne(std::string("effect.name=クロマキー\n色相範囲=48\n彩度範囲=256\n境界補正=")
                        + std::to_string(border) + "\n基準色=" + key + "\n",
                    input);
                const Picture expected = made(kW, kH, [&](uint32_t x, uint32_t y) {
                    const Pixel p = input.at(x, y);
                    float w = weight(x, y);
                    if (border > 0 && w >= 0.001f) {
                        float sum = 0;
                        for (int dy = -border; dy <= border; ++dy)
                            for (int dx = -border; dx <= border; ++dx)
                                sum += weight(int64_t(x) + dx, int64_t(y) + dy);
                        w = std::max(1 + float(border) * (sum * w / float((2 * border + 1) * (2 * border + 1)) - 1),
                            0.0f);
                    } else if (w < 0.001f) {
                        w = 0;
                    }
                    return Pixel{p[0] * w, p[1] * w, p[2] * w, p[3] * w};
                });
                EXPECT_TRUE(same(result.image, expected, kOnePass))
                    << key << " border " << border << " on " << kW << " x " << kH;
            }
    }
}

TEST_F(KeyEdgeFilterTest, ChromaKeyTransparencyFollowsTheColourDistance)
{
    // A colour just outside the key's saturation: x = |keyS - s| / keyS, its alpha w x.
    const Pixel pale{0.5f, 1, 0.5f, 1};
    const auto key = toYuv({0, 1, 0, 1}), own = toYuv({0.5f, 1, 0.5f, 1});
    const float keyS = std::hypot(key.u, key.v), s = std::hypot(own.u, own.v);
    const float x = std::fabs(keyS - s) / keyS, w = std::min(8 * std::max(std::fabs(s - keyS) - 96 * keyS / 256, 0.0f), 1.0f);
    ASSERT_GT(w, 0.1f);
    ASSERT_LT(w, 0.9f);
    const auto result = runOne("effect.name=クロマキー\n境界補正=0\n基準色=00ff00\n透過補正=1\n", filled(4, 4, pale));
    const float a = w * std::min(x, 1.0f);
    EXPECT_TRUE(near(result.image.at(1, 1), {pale[0] * a, a, pale[2] * a, a}, 1.0f / 64));
    // With a border of 1 an inside pixel of the even picture has its weight w corrected by nine
    // of its own: w w.
    const auto bordered = runOne("effect.name=クロマキー\n境界補正=1\n基準色=00ff00\n透過補正=1\n", filled(4, 4, pale));
    const float b = w * w * std::min(x, 1.0f);
    EXPECT_TRUE(near(bordered.image.at(1, 1), {pale[0] * b, b, pale[2] * b, b}, 1.0f / 64));

    // The key map: distance, U, V and the keep weight of the straight colour.
    auto chroma = Effect::ChromaKeyFilter::registered();
    auto picture = FilterHarness::upload(filled(2, 2, {0.25f, 0.5f, 0.25f, 0.5f}));
    const auto map = FilterHarness::readBack(*chroma->makeKeyMap(*picture, {0, 1, 0, 1}, 16, 96, 0, false, false));
    EXPECT_TRUE(near(map.at(0, 0), {x, own.u, own.v, w}, 1.0f / 128));
}

TEST_F(KeyEdgeFilterTest, ColourCorrectionPushesTheChromaAwayFromTheKeyByTheDistance)
{
    // A pale green near the green key: kept in part (0 < w < 1) at a colour distance x
    // between 0 and 1, so the correction moves its chroma to (uv - key) / x + key.
    const Pixel pale{0.5f, 1, 0.5f, 1};
    const auto key = toYuv(kGreen), own = toYuv(pale), red = toYuv(kRed);
    const float keyS = std::hypot(key.u, key.v), s = std::hypot(own.u, own.v);
    const float x = std::fabs(keyS - s) / keyS, w = std::min(8 * std::max(std::fabs(s - keyS) - 96 * keyS / 256, 0.0f), 1.0f);
    ASSERT_GT(x, 0.001f);
    ASSERT_LT(x, 1.0f);
    const float u = std::clamp((own.u - key.u) / x + key.u, -0.5f, 0.5f);
    const float v = std::clamp((own.v - key.v) / x + key.v, -0.5f, 0.5f);

    const auto keyed = runOne("effect.name=クロマキー\n境界補正=0\n基準色=00ff00\n色彩補正=1\n", filled(4, 4, pale));
    const auto corrected = fromYuv({own.y, u, v});
    EXPECT_TRUE(near(keyed.image.at(1, 1), {corrected[0] * w, corrected[1] * w, corrected[2] * w, w}, 1.0f / 64));

    // The conversion mixes the corrected chroma with the after colour's by the weight, and
    // the luminance with its scaled one.
    const auto changed = runOne(
        "effect.name=特定色域変換\n境界補正=0\n変換前の色=00ff00\n変換後の色=ff0000\n色彩補正=1\n", filled(4, 4, pale));
    const float scaled = own.y * red.y / std::max(own.y, key.y);
    const auto mixed = fromYuv({scaled + w * (own.y - scaled), red.u + w * (u - red.u), red.v + w * (v - red.v)});
    EXPECT_TRUE(near(changed.image.at(1, 1), {mixed[0], mixed[1], mixed[2], 1}, 1.0f / 64));
}

TEST_F(KeyEdgeFilterTest, ColorChangeGivesTheRangeTheNewColourAndKeepsTheRest)
{
    const Picture input = halves(8, 4, 4, kGreen, kBlue);
    const auto result
        = runOne("effect.name=特定色域変換\n境界補正=0\n変換前の色=00ff00\n変換後の色=ff0000\n", input);
    // Green takes red's chroma and its luminance scaled by Y(red) / Y(green): red itself.
    const auto red = fromYuv(toYuv(kRed));
    EXPECT_TRUE(near(result.image.at(1, 1), {red[0], red[1], red[2], 1}, kPasses));
    const auto blue = fromYuv(toYuv(kBlue));
    EXPECT_TRUE(near(result.image.at(6, 1), {blue[0], blue[1], blue[2], 1}, kPasses));
    // A wide border keeps the inside and the far outside as they were.
    const auto wide = runOne("effect.name=特定色域変換\n境界補正=5\n変換前の色=00ff00\n変換後の色=ff0000\n",
        halves(30, 12, 15, kGreen, kBlue));
    EXPECT_TRUE(near(wide.image.at(3, 6), {red[0], red[1], red[2], 1}, kPasses));
    EXPECT_TRUE(near(wide.image.at(24, 6), {blue[0], blue[1], blue[2], 1}, kPasses));
}

TEST_F(KeyEdgeFilterTest, ColorChangeFollowsTheFormulaOnPartlyTransparentColours)
{
    // Random colours of alphas 0.25 to 1 against the formulas on straight colour, with and
    // without colour correction, without a border and with one summed in the pass.
    constexpr uint32_t kW = 24, kH = 16;
    const Picture input = stored(noisy(kW, kH, 3));
    const Pixel before{0, 1, 0, 1}, after{1, 0, 0, 1};
    const auto b = toYuv(before), a = toYuv(after);
    const float keyS = std::hypot(b.u, b.v), keyH = float(std::atan2(b.v, b.u) / M_PI);
    auto weight = [&](int64_t x, int64_t y) {
        return x < 0 || y < 0 || x >= kW || y >= kH ? 0.0f : chromaWeight(input.at(uint32_t(x), uint32_t(y)), before, 48, 128);
    };
    for (int border : {0, 2})
        for (bool correction : {false, true}) {
            const auto result = runOne(std::string("effect.name=特定色域変換\n色相範囲=48\n彩度範囲=128\n")
                    + "変換前の色=00ff00\n変換後の色=ff0000\n境界補正=" + std::to_string(border) + "\n色彩補正="
                    + (correction ? "1" : "0") + "\n",
                input);
            const Picture expected = made(kW, kH, [&](uint32_t x, uint32_t y) {
                const Pixel p = input.at(x, y);
                const auto c = toYuv({p[0] / p[3], p[1] / p[3], p[2] / p[3], 1});
                float w = weight(x, y);
                if (border > 0) {
                    float sum = 0;
                    for (int dy = -border; dy <= border; ++dy)
                        for (int dx = -border; dx <= border; ++dx)
                            sum += weight(int64_t(x) + dx, int64_t(y) + dy);
                    const float divie = 1.0f / float((2 * border + 1) * (2 * border + 1));
                    w = std::max(1 + float(border) * (sum * w * divie - 1), 0.0f);
                }
                float u = c.u, v = c.v;
                if (correction) {
                    float dh = std::fabs(float(std::atan2(c.v, c.u) / M_PI) - keyH);
                    if (dh >= 1)
                        dh = 2 - dh;
                    const float distance = std::max(
                        std::fabs(keyS - std::hypot(c.u, c.v)) / keyS, 8 * std::max(dh - 48.0f / 256, 0.0f));
                    if (distance > 0 && distance < 1) {
                        u = std::clamp((c.u - b.u) / distance + b.u, -0.5f, 0.5f);
                        v = std::clamp((c.v - b.v) / distance + b.v, -0.5f, 0.5f);
                    }
                }
                const float scaled = c.y * a.y / std::max(c.y, b.y);
                const auto rgb = fromYuv({scaled + w * (c.y - scaled), a.u + w * (u - a.u), a.v + w * (v - a.v)});
                return Pixel{rgb[0] * p[3], rgb[1] * p[3], rgb[2] * p[3], p[3]};
            });
            EXPECT_TRUE(same(result.image, expected, kOnePass)) << "border " << border << " correction " << correction;
        }
}

TEST_F(KeyEdgeFilterTest, KeysReadEverythingAsPlainTexelLoadsAndNeverMakeTheirInputsCopy)
{
    // Every pass of the keys, at their default border and without one, only loads texels, so
    // a software device runs each in its cheaper storage-read form: a gather or a sampler
    // creeping back into one of them shows here. The keys take a copy of a kept picture (as an
    // image object's cached picture comes) and write new pictures, so that copy is never
    // made: a software device would make it on one thread while the others wait.
    auto& context = Media::Direct3DService::Get().context();
    const Picture input = stored(noisy(16, 12));
    for (const char* section : {"effect.name=クロマキー\n基準色=00ff00\n", "effect.name=クロマキー\n基準色=00ff00\n境界補正=0\n",
             "effect.name=クロマキー\n基準色=00ff00\n透過補正=1\n", "effect.name=カラーキー\n基準色=0000ff\n",
             "effect.name=カラーキー\n基準色=0000ff\n境界補正=0\n",
             "effect.name=特定色域変換\n変換前の色=00ff00\n変換後の色=ff0000\n",
             "effect.name=特定色域変換\n変換前の色=00ff00\n変換後の色=ff0000\n境界補正=0\n色彩補正=1\n"}) {
        FilterHarness::Chain chain;
        chain.add(section);
        auto kept = FilterHarness::upload(input);
        const auto before = context.statistics();
        auto out = chain.run(kept->clone());
        const auto after = context.statistics();
        EXPECT_GT(after.draws, before.draws) << section;
        EXPECT_EQ(after.storageReads - before.storageReads, after.draws - before.draws) << section;
        EXPECT_EQ(after.transfers, before.transfers) << section;
    }
}

TEST_F(KeyEdgeFilterTest, ColorKeyCutsAHardBoxOrSoftensByTheRemovedNeighbourhood)
{
    const Picture input = halves(20, 10, 10, kBlue, kRed);
    const auto hard = runOne("effect.name=カラーキー\n境界補正=0\n基準色=0000ff\n", input);
    EXPECT_TRUE(same(hard.image, halves(20, 10, 10, {}, kRed), kOnePass));
    // 境界補正 4 at the boundary: half of the 9 x 9 neighbourhood is not enough to stay.
    const auto four = runOne("effect.name=カラーキー\n境界補正=4\n基準色=0000ff\n", input);
    EXPECT_TRUE(near(four.image.at(10, 5), {0, 0, 0, 0}, kOnePass));
    EXPECT_TRUE(near(four.image.at(14, 5), kRed, kOnePass));
    const float eightNinths = 1 + 4 * (72.0f / 81 - 1);
    EXPECT_TRUE(near(four.image.at(13, 5), {eightNinths, 0, 0, eightNinths}, kSampler)) << "one column of nine removed";
    const auto one = runOne("effect.name=カラーキー\n基準色=0000ff\n", input);
    const float w = 1 + (6.0f / 9 - 1);
    EXPECT_TRUE(near(one.image.at(10, 5), {w, 0, 0, w}, kSampler));
}

TEST_F(KeyEdgeFilterTest, ColorKeyBorderCountsEveryNeighbourUpToThePictureEdge)
{
    // Scattered key pixels, some on the edges: every kept pixel fades by the removed part of
    // its whole neighbourhood, rows above and below alike, outside counting as removed.
    auto key = [](uint32_t x, uint32_t y) { return (x * 7 + y * 13) % 11 < 3 || (x == 0 && y % 3 == 0); };
    const Picture input = made(13, 9, [&](uint32_t x, uint32_t y) { return key(x, y) ? kBlue : kRed; });
    for (int r : {1, 2, 3, 4}) {
        const auto result
            = runOne("effect.name=カラーキー\n境界補正=" + std::to_string(r) + "\n基準色=0000ff\n", input);
        const Picture expected = made(13, 9, [&](uint32_t x, uint32_t y) {
            if (key(x, y))
                return Pixel{0, 0, 0, 0};
            int kept = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int64_t nx = int64_t(x) + dx, ny = int64_t(y) + dy;
                    kept += nx >= 0 && ny >= 0 && nx < 13 && ny < 9 && !key(uint32_t(nx), uint32_t(ny));
                }
            const float w = std::max(1.0f + float(r) * (float(kept) / float((2 * r + 1) * (2 * r + 1)) - 1.0f), 0.0f);
            return Pixel{w, 0, 0, w};
        });
        EXPECT_TRUE(same(result.image, expected, kOnePass)) << "border " << r;
    }
}

TEST_F(KeyEdgeFilterTest, LuminanceKeyKeepsByLuminanceAndStepsHardWithoutARange)
{
    auto grey = [](float y, float a = 1) { return Pixel{y * a, y * a, y * a, a}; };
    const auto soft = runOne("effect.name=ルミナンスキー\n",
        made(2, 1, [&](uint32_t x, uint32_t) { return grey(x == 0 ? 0.5f : 0.375f); }));
    EXPECT_TRUE(near(soft.image.at(0, 0), grey(0.5f), kOnePass)) << "luminance 0.5 keeps full strength";
    EXPECT_TRUE(near(soft.image.at(1, 0), {0, 0, 0, 0}, kOnePass)) << "luminance 0.375 is gone";

    // 輝度範囲 0: each mode's limit, a hard step, for a dark and a bright pixel (half alpha).
    const Picture input = made(2, 1, [&](uint32_t x, uint32_t) { return grey(x == 0 ? 0.25f : 0.75f, 0.5f); });
    const char* modes[6] = {"暗い部分を透過", "明るい部分を透過", "明暗部分を透過", "明暗部分を透過(補間無し)",
        "基準部分を透過", "基準部分を透過(補間無し)"};
    const float kept[6][2] = {{0, 1}, {1, 0}, {0, 0}, {0, 0}, {1, 1}, {1, 1}};
    for (int mode = 0; mode < 6; ++mode) {
        const auto result = runOne(std::string("effect.name=ルミナンスキー\n輝度範囲=0\nモード=") + modes[mode] + "\n", input);
        EXPECT_TRUE(finite(result.image)) << mode;
        for (uint32_t x = 0; x < 2; ++x) {
            const Pixel in = input.at(x, 0);
            const float k = kept[mode][x];
            EXPECT_TRUE(near(result.image.at(x, 0), {in[0] * k, in[1] * k, in[2] * k, in[3] * k}, kOnePass))
                << "mode " << mode << " pixel " << x;
        }
        // Black at the reference luminance 0: the formulas' 0 / 0 takes the limit at d = 0.
        const auto black = runOne(std::string("effect.name=ルミナンスキー\n基準輝度=0\n輝度範囲=0\nモード=")
                + modes[mode] + "\n", filled(1, 1, {0, 0, 0, 1}));
        EXPECT_TRUE(finite(black.image)) << mode;
        EXPECT_EQ(black.image.at(0, 0)[3], mode == 4 ? 0.0f : 1.0f) << "mode " << mode << " at the reference";
    }
}

// The edge strength of one pixel, as the formulas say: unit weights over the clamped 3 x 3.
Pixel edgeOf(const Picture& p, uint32_t x, uint32_t y, int kind, const Pixel& colour, float limit, float ratio)
{
    float gx[3] = {}, gy[3] = {};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const Pixel t = texel(p, int64_t(x) + dx, int64_t(y) + dy, true);
            const auto yuv = toYuv({t[0], t[1], t[2], 1});
            const float q[3] = {kind == 2 ? t[3] : yuv.y, yuv.u, yuv.v};
            for (int c = 0; c < 3; ++c) {
                gx[c] += float(dx) * q[c];
                gy[c] += float(dy) * q[c];
            }
        }
    float e = std::hypot(gx[0], gy[0]);
    if (kind == 0)
        e += std::hypot(gx[1], gy[1]) + std::hypot(gx[2], gy[2]);
    const float k = std::clamp((e - limit) * ratio, 0.0f, 1.0f) * p.at(x, y)[3];
    return {colour[0] * k, colour[1] * k, colour[2] * k, colour[3] * k};
}

TEST_F(KeyEdgeFilterTest, EdgeExtractionDrawsColourLuminanceOrAlphaEdges)
{
    const Picture input = stored(noisy(14, 10, 5));
    struct Case {
        const char* items;
        int kind;
        float limit, ratio;
    };
    const Case cases[] = {
        {"", 1, 0, 1},
        {"輝度エッジを抽出=0\n", 0, 0, 1},
        {"輝度エッジを抽出=0\n透明度エッジを抽出=1\nしきい値=10\n強さ=300\n", 2, 0.1f, 3},
    };
    for (const Case& c : cases) {
        const auto result = runOne(std::string("effect.name=エッジ抽出\n色=ff8000\n") + c.items, input);
        const Picture expected = made(14, 10, [&](uint32_t x, uint32_t y) {
            return edgeOf(input, x, y, c.kind, {1, 128 / 255.0f, 0, 1}, c.limit, c.ratio);
        });
        EXPECT_TRUE(same(result.image, expected, kPasses)) << c.items;
    }
}

TEST_F(KeyEdgeFilterTest, EdgeExtractionKeepsItsTwoChecksExclusive)
{
    FilterHarness::Chain chain;
    auto& edge = chain.add("effect.name=エッジ抽出\n");
    auto& luma = dynamic_cast<Effect::EffectItemCheck&>(*edge.findItem(u"輝度エッジを抽出"));
    auto& alpha = dynamic_cast<Effect::EffectItemCheck&>(*edge.findItem(u"透明度エッジを抽出"));
    Effect::EffectRequest request;
    request.code = Effect::EffectRequest::kItemChanged;
    alpha.value = true;
    request.argument = reinterpret_cast<intptr_t>(&alpha);
    EXPECT_TRUE(edge.onRequest(request));
    EXPECT_FALSE(luma.value);
    EXPECT_TRUE(alpha.value);
    luma.value = true;
    request.argument = reinterpret_cast<intptr_t>(&luma);
    EXPECT_TRUE(edge.onRequest(request));
    EXPECT_TRUE(luma.value);
    EXPECT_FALSE(alpha.value);
}

} // namespace
