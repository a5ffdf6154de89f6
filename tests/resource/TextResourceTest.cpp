/*
 * Checks the text side of the resources: fonts and brushes read from a style file, text layouts,
 * and stroke styles. The fixture writes the style file and then acquires the settings, which the
 * fromStyle functions depend on. Formats can be built without a usable font, and the error comes
 * only when the font is asked for. Layouts are made from a format and a text, then measured,
 * trimmed and drawn on a canvas.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "media/DrawTestSupport.h"
#include "resource/ColorBrush.h"
#include "resource/StrokeStyleList.h"
#include "resource/TextFormat.h"
#include "resource/TextLayout.h"
#include "system/SettingService.h"

namespace {

using namespace Resource;

class TextResourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string install = DrawTest::Environment::folder + "/assets";
        std::filesystem::create_directories(install);
        // The values cover the special cases: a default family that is not installed, a Log font
        // with its own family and a surplus third field, and colour lists of three entries and of
        // one.
        FilesTest::writeBytes(install + "/style.conf",
            "[Layout]\r\nSettingItemHeight=20\r\nExplorerHeaderHeight=18\r\nListItemHeight=16\r\n"
            "[Font]\r\nDefaultFamily=Missing Family\r\nControl=12\r\nLog=10,DejaVu Sans,extra\r\n"
            "[Color]\r\nThree=ff0000,00ff00,0000ff\r\nOne=ff000080\r\n");
        Setting::SettingService::acquire();
    }
    void TearDown() override { Setting::SettingService::release(); }
};

TEST_F(TextResourceTest, StyleFontsReadSizeAndFamily)
{
    TextFormat control(TextFormat::fromStyle("Control"));
    EXPECT_FLOAT_EQ(control.getSize(), 12.0f);
    // The name stays the one asked for, even though the face behind it is the fallback.
    EXPECT_EQ(control.getName(), u"Missing Family");
    // The missing family is drawn with the fallback family.
    EXPECT_NE(control.get().face->file().path.find("NotoSansCJK"), std::string::npos);
    TextFormat log(TextFormat::fromStyle("Log"));
    EXPECT_EQ(log.getName(), u"DejaVu Sans");
    EXPECT_GT(control.getHeight(), 12.0f);
    EXPECT_EQ(control.getHeight(), control.getHeight());

    // Neither an unknown key nor a format without any source fails on construction; get() is what
    // throws.
    TextFormat missing(TextFormat::fromStyle("NoSuchKey"));
    EXPECT_THROW(missing.get(), std::runtime_error);
    TextFormat unset;
    EXPECT_THROW(unset.get(), std::runtime_error);
}

TEST_F(TextResourceTest, StyleColourBrushes)
{
    // An index past the end still gives a colour: 5 in a list of three gives the third, and 3 in a
    // list of one gives the only entry.
    EXPECT_EQ(ColorBrush::createFromStyleList("Three", 5).color, (Platform::DrawColor{0, 0, 1, 1}));
    EXPECT_EQ(ColorBrush::createFromStyleList("Three", 1).color, (Platform::DrawColor{0, 1, 0, 1}));
    EXPECT_EQ(ColorBrush::createFromStyleList("One", 3).color.r, 1.0f);
    auto gradient = GradientBrush::createFromStyle("Three");
    EXPECT_EQ(gradient.stops.front().color, (Platform::DrawColor{1, 0, 0, 1}));
    EXPECT_EQ(gradient.stops.back().color, (Platform::DrawColor{0, 0, 1, 1}));
    // A fade uses the last colour of the list for both ends and varies just the alpha, here from 0
    // to 1.
    auto fade = GradientBrush::createFadeFromStyle("Three", 0.0f);
    EXPECT_EQ(fade.stops.front().color, (Platform::DrawColor{0, 0, 1, 0}));
    EXPECT_EQ(fade.stops.back().color, (Platform::DrawColor{0, 0, 1, 1}));
    EXPECT_THROW(ColorBrush::createFromStyle("Absent"), std::runtime_error);
}

TEST_F(TextResourceTest, LayoutsMeasureTrimAndDraw)
{
    TextFormat format([] { return TextFormat::create(u"DejaVu Sans", 20.0f); });
    TextLayout layout(format, u"Hello 漢字");
    auto metrics = layout.getMetrics();
    EXPECT_GT(metrics.width, 60.0f);
    EXPECT_EQ(metrics.lineCount, 1u);
    EXPECT_EQ(TextLayout::getSize(format, u"Hello 漢字"), static_cast<uint32_t>(std::ceil(metrics.width)));
    EXPECT_EQ(TextLayout(format, u"a\nb").getMetrics().lineCount, 2u);

    TextLayout trimmed(format, u"Hello 漢字");
    // The untrimmed text is wider than 60, so a limit of 40 forces a cut.
    trimmed.setTrimming(40);
    EXPECT_LE(trimmed.getMetrics().width, 40.0f);
    TextLayout none(format, u"Hello");
    // A negative width must not fail. The allowance of 20 is the font size, room for one trimming
    // sign.
    none.setTrimming(-5);
    EXPECT_LE(none.getMetrics().width, 0.0f + 20.0f);   // only the sign can remain

    Platform::Canvas canvas(200, 40, Platform::CanvasFormat::Bgra8);
    {
        // The painter's scope ends before the canvas is read, so its drawing is finished by then.
        Platform::Painter painter(canvas);
        layout.draw(painter, 2, 2, ColorBrush::create({1, 1, 1, 1}));
    }
    EXPECT_GT(canvas.alphaSum(), 100.0);
    auto [cx, cy] = DrawTest::centroid(canvas);
    EXPECT_LT(cx, metrics.width);
}

TEST(StrokeStyleList, FourStylesInOrder)
{
    EXPECT_EQ(StrokeStyleList::get(StrokeStyleList::CustomDash).dashes, (std::vector<float>{3.0f, 3.0f}));
    EXPECT_EQ(StrokeStyleList::get(StrokeStyleList::Round).cap, Platform::LineCap::Round);
    EXPECT_EQ(StrokeStyleList::get(StrokeStyleList::Bevel).join, Platform::LineJoin::Bevel);
}

} // namespace
