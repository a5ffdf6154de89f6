// The clipping filters and the mask filter through the harness, against hand-computed
// values of their masks.
#include "FilterTestSupport.h"

#include "effect/filter/ClipFilter.h"
#include "system/FilesTestSupport.h"

namespace {

using namespace FilterTest;

class ClipMaskFilterTest : public Fixture {};

const Pixel kWhite{1, 1, 1, 1};

// A picture as the working buffer holds it (half floats).
Picture stored(const Picture& p) { return FilterHarness::readBack(*FilterHarness::upload(p)); }

// The alpha of every pixel of a row (the masks are uniform along it).
void expectRowAlphas(const Picture& image, const std::vector<std::pair<uint32_t, float>>& rows, const char* what)
{
    for (const auto& [row, alpha] : rows)
        for (uint32_t x = 0; x < image.width; ++x)
            ASSERT_TRUE(near(image.at(x, row), {alpha, alpha, alpha, alpha}, kOnePass)) << what << " row " << row;
}

TEST_F(ClipMaskFilterTest, LineClipKeepsTheUpperHalfOrABandWithAOnePixelSoftEdge)
{
    const Picture white = filled(100, 100, kWhite);
    const auto half = runOne("effect.name=斜めクリッピング\n", white);
    std::vector<std::pair<uint32_t, float>> rows;
    for (uint32_t y = 0; y <= 48; ++y)
        rows.push_back({y, 1.0f});
    rows.push_back({49, 0.84375f});
    rows.push_back({50, 0.15625f});
    for (uint32_t y = 51; y < 100; ++y)
        rows.push_back({y, 0.0f});
    expectRowAlphas(half.image, rows, "defaults");

    const auto band = runOne("effect.name=斜めクリッピング\n幅=100\n", white);
    expectRowAlphas(band.image, {{0, 0.15625f}, {1, 0.84375f}, {2, 1}, {50, 1}, {97, 1}, {98, 0.84375f}, {99, 0.15625f}},
        "band");
    const auto gap = runOne("effect.name=斜めクリッピング\n幅=-40\n", white);
    expectRowAlphas(gap.image,
        {{0, 1}, {27, 1}, {28, 0.84375f}, {29, 0.15625f}, {30, 0}, {69, 0}, {70, 0.15625f}, {71, 0.84375f}, {99, 1}},
        "removed band");
}

TEST_F(ClipMaskFilterTest, AngleClipRemovesItsFanClearsAFullTurnAndLeavesNoFan)
{
    const Picture input = stored(noisy(100, 100));
    for (const char* range : {"360", "-360"}) {
        const auto cleared = runOne(std::string("effect.name=扇クリッピング\n範囲角=") + range + "\n", input);
        EXPECT_TRUE(same(cleared.image, Picture(100, 100), 0)) << range;
    }
    const auto none = runOne("effect.name=扇クリッピング\n範囲角=0\n", input);
    EXPECT_TRUE(same(none.image, input, 0));

    // Default fan: the quarter between the ray to the left and the ray upward.
    struct Case {
        const char* items;
        bool kept[4]; // upper left, upper right, lower left, lower right
    };
    const Case cases[] = {
        {"", {false, true, true, true}},
        {"範囲角=-90\n", {true, true, false, true}},
        {"基準角=90\n範囲角=180\n", {true, false, true, false}},
    };
    const Picture white = filled(100, 100, kWhite);
    for (const Case& c : cases) {
        const auto result = runOne(std::string("effect.name=扇クリッピング\n") + c.items, white);
        const uint32_t at[4][2] = {{20, 20}, {80, 20}, {20, 80}, {80, 80}};
        for (int q = 0; q < 4; ++q) {
            const float a = c.kept[q] ? 1.0f : 0.0f;
            EXPECT_TRUE(near(result.image.at(at[q][0], at[q][1]), {a, a, a, a}, kOnePass)) << c.items << " quarter " << q;
        }
    }
}

TEST_F(ClipMaskFilterTest, ClipCutsItsMarginsAndKeepsOrRecentresThePicture)
{
    FilterHarness::Chain chain;
    chain.add("effect.name=クリッピング\n");
    auto buffer = FilterHarness::upload(noisy(30, 20));
    const auto* address = buffer.get();
    EXPECT_EQ(chain.run(std::move(buffer)).get(), address) << "no margins: the input itself";

    EXPECT_FALSE(runOne("effect.name=クリッピング\n左=10\n右=20\n", noisy(30, 20)).picture);
    EXPECT_FALSE(runOne("effect.name=クリッピング\n上=25\n", noisy(30, 20)).picture);

    const Picture input = stored(noisy(30, 20));
    const auto cut = runOne("effect.name=クリッピング\n上=10\n左=4\n右=1\n", input);
    ASSERT_TRUE(cut.picture);
    Picture expected(25, 10);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 25; ++x)
            expected.at(x, y) = input.at(x + 4, y + 10);
    EXPECT_TRUE(same(cut.image, expected, 0));
    // The lower rows stay where they were on screen.
    EXPECT_EQ(cut.placement.centreX, -1.5f);
    EXPECT_EQ(cut.placement.centreY, -5.0f);
    const auto recentred = runOne("effect.name=クリッピング\n上=10\n左=4\n右=1\n中心の位置を変更=1\n", input);
    EXPECT_TRUE(same(recentred.image, expected, 0));
    EXPECT_EQ(recentred.placement.centreX, 0.0f);
    EXPECT_EQ(recentred.placement.centreY, 0.0f);
}

TEST_F(ClipMaskFilterTest, ClipHandlesSitOnTheEdgesAndDragTheirMargins)
{
    const auto handles = Effect::ClipFilter::handles(40, 20);
    EXPECT_EQ(handles[0].x, -20.0f);
    EXPECT_EQ(handles[1].y, -10.0f);
    EXPECT_EQ(handles[2].x, 20.0f);
    EXPECT_EQ(handles[3].y, 10.0f);

    FilterHarness::Chain chain;
    auto& clip = dynamic_cast<Effect::ClipFilter&>(chain.add("effect.name=クリッピング\n左=5\n右=5\n上=5\n下=5\n"));
    const Effect::AnchorTarget whole{Effect::AnchorTarget::kWholeItem, 1};
    // Dragging right and down: the left and top margins grow, the right and bottom shrink.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(clip.dragHandle(i, whole, 2, 3));
    EXPECT_EQ(clip.findItem(u"左")->toString(), "7");
    EXPECT_EQ(clip.findItem(u"上")->toString(), "8");
    EXPECT_EQ(clip.findItem(u"右")->toString(), "3");
    EXPECT_EQ(clip.findItem(u"下")->toString(), "2");
}

TEST_F(ClipMaskFilterTest, MaskOfNoSizeClearsOrWithInversionKeepsThePicture)
{
    const Picture input = stored(noisy(24, 16));
    for (const char* items : {"サイズ=0\n", "縦横比=100\n", "縦横比=-100\n"}) {
        const auto cleared = runOne(std::string("effect.name=マスク\n") + items, input);
        EXPECT_TRUE(same(cleared.image, Picture(24, 16), 0)) << items;
        const auto kept = runOne(std::string("effect.name=マスク\nマスクの反転=1\n") + items, input);
        EXPECT_TRUE(same(kept.image, input, 0)) << items;
    }
}

TEST_F(ClipMaskFilterTest, MaskShowsThePictureInsideTheFigureOrOutsideItInverted)
{
    const Picture white = filled(64, 48, kWhite);
    // A square of side 20 around (10, 4) from the middle, turned by 45 degrees.
    const std::string square = "effect.name=マスク\nマスクの種類=四角形\nサイズ=20\nX=10\nY=4\n回転=45\n";
    const auto inside = runOne(square, white);
    const auto outside = runOne(square + "マスクの反転=1\n", white);
    struct Probe {
        uint32_t x, y;
        float alpha;
    };
    // Centre (42, 28); the turned square reaches 14 pixels along the axes, 10 diagonally.
    const Probe probes[] = {{42, 28, 1}, {42, 18, 1}, {52, 28, 1}, {49, 35, 0}, {33, 19, 0}, {10, 10, 0}};
    for (const Probe& p : probes) {
        EXPECT_TRUE(near(inside.image.at(p.x, p.y), {p.alpha, p.alpha, p.alpha, p.alpha}, kSampler)) << p.x << "," << p.y;
        const float o = 1 - p.alpha;
        EXPECT_TRUE(near(outside.image.at(p.x, p.y), {o, o, o, o}, kSampler)) << p.x << "," << p.y;
    }
    // Fitted to the picture the square covers all of it, whatever サイズ says.
    const auto fitted = runOne("effect.name=マスク\nマスクの種類=四角形\nサイズ=200\n元のサイズに合わせる=1\n", white);
    EXPECT_TRUE(near(fitted.image.at(1, 1), kWhite, kSampler));
    EXPECT_TRUE(near(fitted.image.at(62, 46), kWhite, kSampler));
}

TEST_F(ClipMaskFilterTest, ABlurredMaskIsDrawnLargerByItsMargin)
{
    // A circle of 40 in the middle of 100 x 100: 25 pixels out is outside it until the blur
    // grows the mask.
    const Picture white = filled(100, 100, kWhite);
    const auto sharp = runOne("effect.name=マスク\nサイズ=40\n", white);
    const auto blurred = runOne("effect.name=マスク\nサイズ=40\nぼかし=20\n", white);
    EXPECT_TRUE(near(sharp.image.at(75, 50), {0, 0, 0, 0}, kSampler));
    EXPECT_GT(blurred.image.at(75, 50)[3], 0.05f);
    EXPECT_LT(blurred.image.at(50, 50)[3], 1.0f + kSampler);
    EXPECT_GT(blurred.image.at(50, 50)[3], 0.5f);
}

TEST_F(ClipMaskFilterTest, MaskFileThatCannotBeReadLeavesThePictureWithoutAMessage)
{
    FilesTest::LogCatcher log;
    const Picture input = stored(noisy(20, 20));
    const auto result = runOne("effect.name=マスク\nマスクの種類=/no/such/folder/mask.png\n", input);
    EXPECT_TRUE(same(result.image, input, 0));
    // The input service notes the failed open in the log; no box is shown.
    for (const char* type : {"INFO", "ERROR"})
        for (const auto& line : log.of(type))
            EXPECT_EQ(line.source.find("showMessageBox"), std::string::npos) << line.text;
}

} // namespace
