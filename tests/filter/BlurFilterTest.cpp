#include "FilterTestSupport.h"

#include <QImage>
#include <QtCore/qfloat16.h>
#include <array>
#include <cmath>
#include <vector>

#include "app/ProgramRun.h"

#include "effect/filter/BlurDirectionFilter.h"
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

// Slanted blurs against their samples worked on the CPU, on a picture large enough that most
// pixels have every sample inside it and the rest reach past its edges; the backward samples
// at a shorter step as well as at the same.
TEST_F(BlurFilterTest, SlantedDirectionalBlurMatchesItsSamples)
{
    const Picture input = noisy(40, 30, 7);
    const auto blur = defaultEffect<Effect::BlurDirectionFilter>(u"方向ブラー");
    const struct {
        float range, angle, stepRatio;
        bool fixedSize;
    } cases[] = {{7, 50, 1, false}, {9.5f, -120, 0.5f, true}, {3, 200, 1, false}};
    for (const auto& k : cases) {
        auto out = blur->directionalBlur(*FilterHarness::upload(input), k.range, k.angle, k.stepRatio, k.fixedSize);
        const Picture actual = FilterHarness::readBack(*out);
        const float theta = k.angle * 0.017453292f;
        const float dx = -std::sin(theta) * k.range, dy = std::cos(theta) * k.range;
        const int64_t w = k.fixedSize ? 40 : 40 + 2 * int64_t(std::ceil(std::fabs(dx)));
        const int64_t h = k.fixedSize ? 30 : 30 + 2 * int64_t(std::ceil(std::fabs(dy)));
        ASSERT_EQ(actual.width, uint32_t(w));
        ASSERT_EQ(actual.height, uint32_t(h));
        const int n = std::max(5, int(std::ceil(std::min(k.range, std::sqrt(40.0f * 40.0f + 30.0f * 30.0f)))));
        const float sx = dx / float(n), sy = dy / float(n);
        const float ox = (40.0f - float(w)) * 0.5f, oy = (30.0f - float(h)) * 0.5f;
        int misses = 0;
        for (uint32_t y = 0; y < actual.height; ++y)
            for (uint32_t x = 0; x < actual.width; ++x) {
                const float px = float(x) + 0.5f + ox, py = float(y) + 0.5f + oy;
                Pixel sum{};
                float weights = 0;
                auto add = [&](float at, float ax, float ay) {
                    const float wgt = 1.0f - at * at / (float(n) * float(n));
                    const Pixel t = texel(input, int64_t(ax), int64_t(ay));
                    for (int c = 0; c < 4; ++c)
                        sum[c] += wgt * t[c];
                    weights += wgt;
                };
                for (int i = 0; i < n; ++i)
                    add(float(i), px + float(i) * sx, py + float(i) * sy);
                for (int i = 1; i < n; ++i)
                    add(float(i), px - float(i) * k.stepRatio * sx, py - float(i) * k.stepRatio * sy);
                for (int c = 0; c < 4; ++c)
                    sum[c] /= weights;
                misses += !near(actual.at(x, y), sum, kPasses);
            }
        // A sample exactly on a texel boundary may truncate either way in single precision.
        EXPECT_LE(misses, int(actual.pixels.size() / 100)) << k.angle;
    }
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

// The radial blur worked sample by sample on the CPU (as the filter describes it), with the
// target's bounds and the centre correction it implies.
struct RadialReference {
    Picture picture;
    int64_t left = 0, top = 0, right = 0, bottom = 0;
    int samples = 0;
};

RadialReference radialReference(const Picture& input, float range, float x, float y, bool fixedSize)
{
    RadialReference r;
    const float w = float(input.width), h = float(input.height), cx = w * 0.5f + x, cy = h * 0.5f + y;
    const float k = 100.0f / (100.0f - range);
    r.left = std::min<int64_t>(int64_t(cx - k * cx - 0.5f), 0);
    r.top = std::min<int64_t>(int64_t(cy - k * cy - 0.5f), 0);
    r.right = std::max<int64_t>(int64_t(cx - (cx - w) * k + 0.5f), int64_t(w));
    r.bottom = std::max<int64_t>(int64_t(cy - (cy - h) * k + 0.5f), int64_t(h));
    const int64_t gx = std::max(std::llabs(r.left), std::llabs(r.right - int64_t(w)));
    const int64_t gy = std::max(std::llabs(r.top), std::llabs(r.bottom - int64_t(h)));
    const double mx = double(std::min<int64_t>(gx, int64_t(w))), my = double(std::min<int64_t>(gy, int64_t(h)));
    r.samples = std::max(10, int(std::sqrt(mx * mx + my * my)));
    if (fixedSize) {
        r.left = r.top = 0;
        r.right = int64_t(w);
        r.bottom = int64_t(h);
    }
    const int n = r.samples;
    const float step = range * 0.01f / float(n);
    r.picture = Picture(uint32_t(r.right - r.left), uint32_t(r.bottom - r.top));
    for (uint32_t ty = 0; ty < r.picture.height; ++ty)
        for (uint32_t tx = 0; tx < r.picture.width; ++tx) {
            const float px = float(tx) + 0.5f + float(r.left), py = float(ty) + 0.5f + float(r.top);
            Pixel sum{};
            for (int i = 0; i < n; ++i) {
                const Pixel p = texel(input, int64_t(px + float(i) * step * (cx - px)),
                    int64_t(py + float(i) * step * (cy - py)));
                for (int c = 0; c < 4; ++c)
                    sum[c] += p[c] / float(n);
            }
            r.picture.at(tx, ty) = sum;
        }
    return r;
}

TEST_F(BlurFilterTest, RadialBlurMatchesItsSamplesAndKeepsTheInputInPlace)
{
    const Picture input = noisy(16, 12);
    const auto blur = defaultEffect<Effect::BlurFilter>(u"放射ブラー");
    // A centre 3 px right of the middle: the picture grows unevenly, and the centre offsets
    // move by half the uneven part.
    std::array<float, 2> pair{0, 0};
    auto out = blur->radialBlur(*FilterHarness::upload(input), pair, 30.0f, 3.0f, 0.0f, false);
    const RadialReference expected = radialReference(input, 30, 3, 0, false);
    ASSERT_EQ(out->getWidth(), expected.picture.width);
    ASSERT_EQ(out->getHeight(), expected.picture.height);
    EXPECT_FLOAT_EQ(pair[0], -float(expected.right - 16 + expected.left) * 0.5f);
    EXPECT_FLOAT_EQ(pair[1], -float(expected.bottom - 12 + expected.top) * 0.5f);
    EXPECT_NE(pair[0], 0.0f);

    const Picture actual = FilterHarness::readBack(*out);
    int misses = 0;
    for (uint32_t y = 0; y < actual.height; ++y)
        for (uint32_t x = 0; x < actual.width; ++x)
            misses += !near(actual.at(x, y), expected.picture.at(x, y), kPasses);
    // A sample exactly on a texel boundary may truncate either way in single precision.
    EXPECT_LE(misses, int(actual.pixels.size() / 100));
}

// Blurs of many samples a pixel give what the samples give, near the centre and far from it,
// with the centre inside the picture or off it, grown or fixed.
TEST_F(BlurFilterTest, RadialBlurOfManySamplesMatchesItsSamples)
{
    const Picture input = made(280, 200, [](uint32_t x, uint32_t y) {
        const float a = 0.6f + 0.4f * std::cos(float(x + y) / 23.0f);
        return Pixel{a * (0.5f + 0.5f * std::sin(float(x) / 23.0f)), a * float(y) / 200.0f,
            a * (0.5f + 0.5f * std::cos(float(x + 2 * y) / 37.0f)), a};
    });
    const auto blur = defaultEffect<Effect::BlurFilter>(u"放射ブラー");
    const struct {
        float range, x, y;
        bool fixedSize;
    } cases[] = {{60, 0, 0, false}, {60, 25, -10, true}, {75, 200, 150, true}};
    for (const auto& k : cases) {
        const RadialReference expected = radialReference(input, k.range, k.x, k.y, k.fixedSize);
        ASSERT_GE(expected.samples, 256) << k.range;
        std::array<float, 2> pair{0, 0};
        auto out = blur->radialBlur(*FilterHarness::upload(input), pair, k.range, k.x, k.y, k.fixedSize);
        EXPECT_TRUE(same(FilterHarness::readBack(*out), expected.picture, 2 * kSampler))
            << k.range << " at " << k.x << ", " << k.y;
    }
}

// Through the filter runner, on a picture of texel-sized detail where every pixel takes
// hundreds of samples: the radial blur, and the light of 閃光 alone, are the plain average of
// their samples.
TEST_F(BlurFilterTest, RadialBlurOfManySamplesIsThePlainMeanOfItsSamplesInTheRunner)
{
    // Opaque 8-bit noise: the PNG holds exactly what the reference reads.
    const uint32_t w = 220, h = 150;
    const Picture noise = noisy(w, h, 7);
    Picture input(w, h);
    QImage png(int(w), int(h), QImage::Format_RGBA8888);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = int(std::lround(noise.at(x, y)[c] * 255.0f));
            png.setPixel(int(x), int(y), qRgba(v[0], v[1], v[2], 255));
            input.at(x, y) = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, 1};
        }
    TestSupport::ProgramRun run(false);
    const auto in = run.root / "in.png", out = run.root / "out.rgba16f", chain = run.root / "chain.ini";
    ASSERT_TRUE(png.save(QString::fromStdString(in.string())));
    const RadialReference expected = radialReference(input, 75, 30, -20, false);
    ASSERT_GE(expected.samples, 256);
    for (const char* section : {"effect.name=放射ブラー\n範囲=75\nX=30\nY=-20\n",
             "effect.name=閃光\nX=30\nY=-20\n合成モード=光成分のみ\n"}) {
        run.writeFile(chain, std::string("[0]\n") + section);
        run.startTool(TARVOK2_FILTER_TOOL, {QString::fromStdString(in.string()),
                                               QString::fromStdString(out.string()),
                                               QString::fromStdString(chain.string())});
        ASSERT_TRUE(run.waitForExit(120000)) << section;
        ASSERT_EQ(run.exitCode(), 0) << run.standardError();
        const std::string bytes = run.readFile(out);
        const Picture& e = expected.picture;
        ASSERT_EQ(bytes.size(), size_t(e.width) * e.height * 8) << section;
        std::vector<float> values(bytes.size() / 2);
        qFloatFromFloat16(values.data(), reinterpret_cast<const qfloat16*>(bytes.data()), qsizetype(values.size()));
        int misses = 0;
        for (uint32_t y = 0; y < e.height; ++y)
            for (uint32_t x = 0; x < e.width; ++x) {
                const float* v = &values[(size_t(y) * e.width + x) * 4];
                misses += !near(Pixel{v[0], v[1], v[2], v[3]}, e.at(x, y), kPasses);
            }
        // A sample exactly on a texel boundary may truncate either way in single precision.
        EXPECT_LE(misses, int(e.pixels.size() / 100)) << section;
    }
}

TEST_F(BlurFilterTest, FilterCorrectsTheSectionsCentreOffsets)
{
    const auto result = runOne("effect.name=放射ブラー\n範囲=30\nX=3\n", noisy(16, 12));
    ASSERT_TRUE(result.picture);
    EXPECT_NE(result.placement.centreX, 0.0f);
    EXPECT_EQ(result.placement.centreY, 0.0f);
}

} // namespace
