/*
 * Checks the outline and frame-line effects against the same shapes computed on the CPU, or
 * against probe points where the large outline is only approximate. Pictures hold colour already
 * multiplied by alpha, which is why the expected mixes add the drawn colour times what the picture
 * leaves uncovered. The frame-line tests share frameLine as their model, and CountingFilter sits
 * behind the effect to show whether the chain went on after it.
 */
#include "FilterTestSupport.h"

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <unistd.h>

#include "effect/BuiltinEffect.h"

namespace {

using namespace FilterTest;

class OutlineFilterTest : public Fixture {};

// A filter that counts the pictures it is handed.
class CountingFilter : public Effect::EffectBase {
public:
    CountingFilter() : EffectBase(u"数える", kFilter, kVideo) {}
    // A clone starts counting from 0, so a test has to read the count from the object it added
    // itself.
    std::shared_ptr<EffectBase> clone() const override { return std::make_shared<CountingFilter>(); }
    void filterVideo(std::unique_ptr<Media::ResourceBuffer>& out, Render::RenderSection&,
        std::unique_ptr<Media::ResourceBuffer>& in) override
    {
        ++calls;
        // The picture is handed on unchanged, so the chain's result depends on the filter before
        // it alone.
        out = std::move(in);
    }
    int calls = 0;
};

// The opaque part covers margin up to side - margin - 1 each way: square(12, 3) fills columns and
// rows 3 to 8.
Picture square(uint32_t side, uint32_t margin)
{
    return made(side, side, [=](uint32_t x, uint32_t y) {
        const bool inside = x >= margin && y >= margin && x < side - margin && y < side - margin;
        return inside ? Pixel{0.2f, 0.4f, 0.6f, 1} : Pixel{0, 0, 0, 0};
    });
}

TEST_F(OutlineFilterTest, SmallBorderSumsTheDiscAroundEachPixel)
{
    // An opaque square, and one whose pixels are half transparent in a checker, so the
    // border shows through parts of the object and its sum sees partial coverage.
    const Picture checker = made(12, 12, [](uint32_t x, uint32_t y) {
        const bool inside = x >= 3 && y >= 3 && x < 9 && y < 9;
        const float alpha = (x + y) % 2 ? 0.5f : 1.0f;
        return inside ? Pixel{0.2f * alpha, 0.4f * alpha, 0.6f * alpha, alpha} : Pixel{0, 0, 0, 0};
    });
    // A pattern of six colours, repeated from the border's top-left corner.
    const std::string folder = (std::filesystem::temp_directory_path() / ("tarvok2-outline-" + std::to_string(::getpid()))).string();
    // The process id in the name keeps test processes that run at the same time from sharing a
    // folder.
    std::filesystem::create_directories(folder);
    const std::string patternPath = folder + "/pattern.png";
    const Pixel patternColours[2][3] = {{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}}, {{1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}}};
    QImage pattern(3, 2, QImage::Format_RGBA8888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const Pixel& c = patternColours[y][x];
            // The channels are all 0 or 1, so they become exactly 0 or 255 and lose nothing in the
            // file.
            pattern.setPixelColor(x, y, QColor(int(c[0] * 255), int(c[1] * 255), int(c[2] * 255)));
        }
    ASSERT_TRUE(pattern.save(QString::fromStdString(patternPath)));
    const int a = 3;
    const struct {
        // The first case binds this reference to a temporary. Brace initialization of the
        // aggregate keeps that picture alive as long as the array; a constructor taking the
        // reference would not.
        const Picture& input;
        int b;
        bool patterned;
    } cases[] = {{square(12, 3), 40, false}, {checker, 40, false}, {checker, 0, false}, {checker, 40, true}};
    for (const auto& c : cases) {
        const auto result = runOne("effect.name=縁取り\nサイズ=3\nぼかし=" + std::to_string(c.b) + "\n縁色=ff8000\n" +
                (c.patterned ? "パターン画像=" + patternPath + "\n" : ""),
            c.input);
        ASSERT_EQ(result.image.width, 18u);
        ASSERT_EQ(result.image.height, 18u);
        // The blur raises the sum needed for full cover: 40 gives (3 * 0.4 + 1)^2 = 4.84, while 0
        // gives 1.
        const float limit = (a * c.b / 100.0f + 1) * (a * c.b / 100.0f + 1);
        Picture expected(18, 18);
        for (uint32_t y = 0; y < 18; ++y)
            for (uint32_t x = 0; x < 18; ++x) {
                float coverage = 0;
                for (int j = -a; j <= a; ++j)
                    for (int i = -a; i <= a; ++i) {
                        // The weight is 4/3 at the centre, 1 at distance 1 and 0 from distance 4
                        // on, so the corners of the 7 x 7 grid add nothing.
                        const float w = 1 - std::min((std::sqrt(float(i * i + j * j)) - 1) / a, 1.0f);
                        coverage += texel(c.input, int64_t(x) - a + i, int64_t(y) - a + j)[3] * w;
                    }
                const float s = std::clamp(coverage / limit, 0.0f, 1.0f), eased = s * s * (3 - 2 * s);
                // The result is larger by a on each side, so the input's pixel (0, 0) lies at (3,
                // 3).
                const Pixel in = texel(c.input, int64_t(x) - a, int64_t(y) - a);
                const Pixel colour = c.patterned ? patternColours[y % 2][x % 3] : Pixel{1, 128 / 255.0f, 0, 1};
                for (int k = 0; k < 4; ++k)
                    expected.at(x, y)[k] = in[k] + colour[k] * eased * (1 - in[3]);
            }
        EXPECT_TRUE(same(result.image, expected, kPasses)) << "blur " << c.b << (c.patterned ? ", patterned" : "");
    }
    std::filesystem::remove_all(folder);
}

TEST_F(OutlineFilterTest, LargeBorderCoversTheReachOfItsSize)
{
    // 41 reduces the picture by 2 and sums a grid of 21 each way; the outline still
    // reaches the size: solid well inside it, nothing well beyond it.
    for (int a : {40, 41}) {
        // No colour is given, so the probes expect the default white.
        const auto result = runOne("effect.name=縁取り\nサイズ=" + std::to_string(a) + "\nぼかし=0\n", square(40, 10));
        ASSERT_EQ(result.image.width, 40u + 2 * a);
        const uint32_t middle = 20 + a;
        // The square's right edge lies at a + 30 in the result.
        EXPECT_TRUE(near(result.image.at(a + 30 + a - 6, middle), {1, 1, 1, 1}, kSampler)) << a;
        EXPECT_TRUE(near(result.image.at(a + 30 + a + 4, middle), {0, 0, 0, 0}, kSampler)) << a;
        EXPECT_TRUE(near(result.image.at(a + 20, middle), {0.2f, 0.4f, 0.6f, 1}, kOnePass)) << a;
    }
}

TEST_F(OutlineFilterTest, UnreadablePatternDrawsThePlainColour)
{
    const Picture input = square(16, 4);
    const auto plain = runOne("effect.name=縁取り\nサイズ=4\n縁色=00ff00\n", input);
    const auto missing = runOne("effect.name=縁取り\nサイズ=4\n縁色=00ff00\nパターン画像=/nonexistent/pattern.png\n", input);
    // A tolerance of 0 asks for the same pixels as with no pattern given.
    EXPECT_TRUE(same(missing.image, plain.image, 0));
    const auto frame = runOne("effect.name=枠線\nサイズ=4\n枠色=00ff00\n", input);
    const auto frameMissing = runOne("effect.name=枠線\nサイズ=4\n枠色=00ff00\nパターン画像=/nonexistent/pattern.png\n", input);
    EXPECT_TRUE(same(frameMissing.image, frame.image, 0));
}

// 枠線 worked on the CPU: the line of width c, its corners rounded, the picture inside.
Picture frameLine(const Picture& input, int x0, int y0, int c, int round, const Pixel& colour)
{
    const int w = int(input.width), h = int(input.height);
    // A negative x0 + c cuts into the picture, so the result can be smaller than the input.
    const int fw = w + 2 * (x0 + c), fh = h + 2 * (y0 + c);
    // A radius beyond half the shorter side is cut down: 130 x 90 at -30, -20 with size 8 gives 86
    // x 66, so 200 becomes 33.
    round = std::min({round, fw / 2, fh / 2});
    // The extra half pixel in dx and dy makes the outermost pixel's distance 1, the next one's 2
    // and so on.
    const float cx = fw * 0.5f, cy = fh * 0.5f, dx = (w + 1) * 0.5f + x0 + c, dy = (h + 1) * 0.5f + y0 + c;
    Picture expected(fw, fh);
    for (int y = 0; y < fh; ++y)
        for (int x = 0; x < fw; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const float rx = dx - std::fabs(px - cx), ry = dy - std::fabs(py - cy);
            float d = std::min(rx, ry);
            if (rx < round && ry < round)
                d = std::min(round - std::hypot(rx - round, ry - round), d);
            Pixel& out = expected.at(x, y);
            if (d < 0)
                continue;
            const Pixel in = texel(input, int64_t(std::floor(px - (x0 + c))), int64_t(std::floor(py - (y0 + c))));
            const float t = std::min(d - c, 1.0f);
            // With a width of 3, distances 1 and 2 take the first branch, 3 gives t = 0 and still
            // the full colour, and 4 gives t = 1 and the picture alone. A width of 0 shows the
            // picture from the first pixel.
            for (int k = 0; k < 4; ++k)
                out[k] = d < c ? colour[k] * std::min(d, 1.0f) : in[k] * t + colour[k] * std::min(float(c), 1.0f) * (1 - t);
        }
    return expected;
}

TEST_F(OutlineFilterTest, FrameLineDrawsItsRoundedRectangleAroundThePicture)
{
    // Small and large pictures (a large one is copied inside the line and drawn only around
    // it), the frame outside, on and inside the picture. Each case runs twice after a
    // picture of its size in another colour, so the image it writes into holds other pixels.
    const struct {
        uint32_t w, h;
        int x, y, size, round;
    } cases[] = {{20, 12, 2, -1, 3, 4}, {160, 100, 2, -1, 3, 4}, {160, 100, 0, 0, 5, 0}, {160, 100, -20, 6, 4, 40},
        {160, 100, 3, 3, 0, 10}, {130, 90, -30, -20, 8, 200}};
    for (const auto& c : cases) {
        const Picture input = noisy(c.w, c.h, 3);
        std::ostringstream section;
        section << "effect.name=枠線\nX=" << c.x << "\nY=" << c.y << "\nサイズ=" << c.size << "\n丸み=" << c.round;
        // The green run on other noise only leaves foreign pixels behind; the two red runs are the
        // ones compared.
        for (const char* colour : {"00ff00", "ff0000", "ff0000"}) {
            const auto result = runOne(section.str() + "\n枠色=" + colour + "\n", colour[0] == 'f' ? input : noisy(c.w, c.h, 9));
            if (colour[0] != 'f')
                continue;
            EXPECT_TRUE(same(result.image, frameLine(input, c.x, c.y, c.size, c.round, {1, 0, 0, 1}), kPasses))
                << section.str();
        }
    }
}

TEST_F(OutlineFilterTest, FrameLineTurnedInsideOutGivesNoPictureAndStopsTheChain)
{
    FilterHarness::Chain chain;
    // The width comes to 100 + 2 * (-60 + 10) = 0, so nothing is left to draw. At -59 below, 2
    // columns remain.
    chain.add("effect.name=枠線\nX=-60\nサイズ=10\n");
    auto counter = std::make_shared<CountingFilter>();
    chain.add(counter);
    const auto result = chain.run(noisy(100, 20));
    EXPECT_FALSE(result.picture);
    EXPECT_EQ(counter->calls, 0);

    FilterHarness::Chain narrow;
    narrow.add("effect.name=枠線\nX=-59\nサイズ=10\n");
    narrow.add(counter);
    EXPECT_TRUE(narrow.run(noisy(100, 20)).picture);
    // The counter is shared by both chains, so a total of 1 means that only the second one reached
    // it.
    EXPECT_EQ(counter->calls, 1);
}

} // namespace
