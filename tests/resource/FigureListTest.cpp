/*
 * Checks the list of figures that can be drawn as images, first on canvases and then as GPU
 * images. A test builds the list from a folder name, looks an entry up, asks for a size, colour
 * and line width, and judges the result by summed alpha, centroid or single pixels. An empty
 * folder name gives the eight built-in entries, with the background at index 0, and SVG files of a
 * named folder are added behind them. An ask that cannot be met gives a null result, not an
 * exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "media/DrawTestSupport.h"
#include "resource/FigureList.h"

namespace {

using Resource::FigureList;

const Platform::DrawColor kWhite{1, 1, 1, 1};

// A line wider than any figure fills it.
constexpr float kFilled = 100000.0f;

// Draws in white by default, so the summed alpha counts covered pixels. The scene size can stay
// fixed at 640 x 360 because the figures asked for by name here take their size from w and h.
std::unique_ptr<Platform::Canvas> figure(const FigureList& list, const char16_t* name, int w, int h, float line = kFilled,
    bool round = false)
{
    return list.createCanvas(list.findIndex(name), 640, 360, w, h, kWhite, line, round);
}

TEST(FigureList, BuiltInFiguresFillTheAskedSize)
{
    FigureList list(u"");
    ASSERT_EQ(list.entries().size(), 8u);
    // A regular polygon with n corners inside a circle of radius 1 has the area n / 2 * sin(2 pi /
    // n), and its 2 x 2 box has the area 4. For the triangle that is 1.299 / 4 = 0.325, a share
    // that stretching to 100 x 60 does not change. The circle is expected one pixel smaller each
    // way, 99 x 59.
    struct Case {
        const char16_t* name;
        double expectedArea;   // share of the image
        double tolerance;
    } cases[] = {
        {u"四角形", 1.0, 0.001},
        {u"円", std::numbers::pi / 4.0 * (99.0 * 59.0) / (100.0 * 60.0), 0.01},
        {u"三角形", 0.5 * 3 * std::sin(2 * std::numbers::pi / 3) / 4.0, 0.01},
        {u"五角形", 0.5 * 5 * std::sin(2 * std::numbers::pi / 5) / 4.0, 0.01},
        {u"六角形", 0.5 * 6 * std::sin(2 * std::numbers::pi / 6) / 4.0, 0.01},
        {u"星型", 0.28, 0.04},
        {u"ハート", 0.55, 0.15},
    };
    for (const Case& c : cases) {
        auto image = figure(list, c.name, 100, 60);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 100);
        EXPECT_EQ(image->height(), 60);
        double share = image->alphaSum() / (100.0 * 60.0);
        EXPECT_NEAR(share, c.expectedArea, c.tolerance) << std::string(c.name, c.name + 1);
        auto [cx, cy] = DrawTest::centroid(*image);
        EXPECT_NEAR(cx, 50.0, 1.0);   // every figure is symmetric left to right
    }
}

TEST(FigureList, LineWidthsOutlineOrFill)
{
    FigureList list(u"");
    // The line grows inwards from the border. At height 60, a width of 30 meets in the middle and
    // fills all 6000 pixels, while 29 leaves rows 29 and 30 hollow, which is why row 30 is read
    // below.
    auto solid = figure(list, u"四角形", 100, 60, 30.0f);
    EXPECT_NEAR(solid->alphaSum(), 6000.0, 1.0);
    auto outline = figure(list, u"四角形", 100, 60, 29.0f);
    EXPECT_GT(outline->pixel(0, 30).a, 0.99f);     // the outer edge touches the border
    EXPECT_GT(outline->pixel(28, 30).a, 0.99f);
    EXPECT_LT(outline->pixel(50, 30).a, 0.01f);    // hollow inside

    // The inner radius of such a triangle is half the outer one. At size 200 it is 50, so a line
    // of 60 fills the figure; at size 400 it is 100, so the centre stays hollow.
    auto filled = figure(list, u"三角形", 200, 200, 60.0f);
    EXPECT_GT(filled->pixel(100, 130).a, 0.99f);
    auto rounded = figure(list, u"三角形", 400, 400, 60.0f, true);
    EXPECT_LT(rounded->pixel(200, 200).a, 0.01f);
    EXPECT_GT(rounded->pixel(200, 290).a, 0.99f);
    EXPECT_LT(figure(list, u"三角形", 200, 200, 0.0f)->alphaSum(), 0.01);

    // With the odd size 101 the middle is 50.5, so a shift of half a pixel would show up against
    // the narrow tolerance.
    auto circle = figure(list, u"円", 101, 101);
    auto [cx, cy] = DrawTest::centroid(*circle);
    EXPECT_NEAR(cx, 50.5, 0.05);
    EXPECT_NEAR(cy, 50.5, 0.05);
}

TEST(FigureList, BackgroundTakesTheSceneSizeAndBadAsksGiveNothing)
{
    FigureList list(u"");
    // Entry 0 ignores the asked 10 x 10 and needs a scene size, while the other entries need a
    // size of their own. Valid indexes run from 0 to 7 here, so -1 and 8 are the nearest bad ones.
    auto background = list.createCanvas(0, 64, 32, 10, 10, kWhite, kFilled, false);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->width(), 64);
    EXPECT_EQ(background->height(), 32);
    EXPECT_FALSE(list.createCanvas(0, 0, 0, 10, 10, kWhite, 0.0f, false));
    EXPECT_FALSE(list.createCanvas(-1, 64, 32, 10, 10, kWhite, 0.0f, false));
    EXPECT_FALSE(list.createCanvas(8, 64, 32, 10, 10, kWhite, 0.0f, false));
    EXPECT_FALSE(list.createCanvas(1, 64, 32, 0, 10, kWhite, 0.0f, false));
    auto mask = list.createMaskCanvas(1, 64, 32, 20, 20);
    ASSERT_TRUE(mask);
    EXPECT_GT(mask->pixel(10, 10).a, 0.99f);
}

TEST(FigureList, SvgFilesOfTheFolderFollowTheBuiltIns)
{
    std::string folder = DrawTest::Environment::folder + "/figures";
    std::filesystem::create_directories(folder);
    const char* body = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 2 2"><rect width="1" height="2"/></svg>)";
    // The files are written out of name order and with mixed case. The list sorts them, drops only
    // the last extension, so "b.two" keeps its dot, and passes over the PNG.
    FilesTest::writeBytes(folder + "/b.two.svg", body);
    FilesTest::writeBytes(folder + "/a.SVG", body);
    FilesTest::writeBytes(folder + "/c.png", "x");
    FigureList list(FilesTest::wide(folder));
    auto names = list.names();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names[8], u"a");
    EXPECT_EQ(names[9], u"b.two");
    // The 2 x 2 view box scales by 10 to columns 10 to 29 of the 40, and its rectangle fills the
    // left half, columns 10 to 19. So column 15 is painted, 25 is the empty half and 5 lies
    // outside the box. The red comes from the asked colour, since the SVG names none.
    auto image = list.createCanvas(9, 0, 0, 40, 20, {1, 0, 0, 1}, 0.0f, false);
    ASSERT_TRUE(image);
    // The square view box is fitted into the middle of the image.
    EXPECT_GT(image->pixel(15, 10).r, 0.99f);
    EXPECT_LT(image->pixel(25, 10).a, 0.01f);
    EXPECT_LT(image->pixel(5, 10).a, 0.01f);
}

} // namespace

#include "media/GpuTestSupport.h"

namespace {

class FigureGpuTest : public GpuTest::Fixture {};

TEST_F(FigureGpuTest, FiguresAndMasksRenderIntoGpuImages)
{
    FigureList list(u"");
    auto image = list.createImage(list.findIndex(u"四角形"), 0, 0, 16, 8, {1, 0, 0, 1}, kFilled, false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 16u);
    EXPECT_EQ(image->getFormat(), service().PixelFormat);
    auto pixels = readPixels(*image);
    EXPECT_TRUE(near(pixels[3 * 16 + 7], {1, 0, 0, 1}));

    auto mask = list.createMaskImage(list.findIndex(u"円"), 0, 0, 9, 9);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->getFormat(), service().MaskFormat);
    // The mask is read as one byte per pixel with 9 bytes per row, so index 4 * 9 + 4 is the
    // centre and index 0 a corner outside the circle.
    std::vector<uint8_t> alpha(81);
    mask->readBack(alpha.data(), 9);
    EXPECT_EQ(alpha[4 * 9 + 4], 255);
    EXPECT_EQ(alpha[0], 0);
    EXPECT_FALSE(list.createImage(-1, 0, 0, 16, 8, {1, 0, 0, 1}, kFilled, false));
}

} // namespace
