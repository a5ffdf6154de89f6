// The colour window's pieces that need no window: the ring and square image, the hit test
// with its tolerance, the colour state that keeps the hue of greys, and palette lines.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "component/ColorCircleControl.h"
#include "component/ColorPaletteControl.h"
#include "component/EffectColorSettingComponent.h"
#include "effect/PaletteDefine.h"
#include "effect/PaletteManager.h"
#include "system/Text.h"

namespace {

using Component::ColorCircleGeometry;
using Component::ColorState;

std::array<int, 4> pixelAt(const QImage& image, int x, int y)
{
    const uint8_t* p = image.constScanLine(y) + size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(ColorCircle, RingShowsTheHuesClockwiseFromTheReferenceAngle)
{
    // A 200 x 200 control: d 198, ring 24, the middle of the ring 12 pixels inside.
    const auto g = ColorCircleGeometry::compute(200, 200);
    ASSERT_EQ(g.d, 198);
    ASSERT_EQ(g.ring, 24);
    QImage image;
    Component::renderColorCircle(image, g, 0.0f, 60);
    EXPECT_EQ(image.format(), QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(image.width(), 198);
    struct Case {
        const char* where;
        int x, y;
        std::array<int, 4> rgba;
    };
    const int c = 99, in = 12, far = 198 - 1 - 12;
    const Case cases[] = {
        {"top: yellow (60)", c, in, {255, 255, 0, 255}},
        {"right: green-cyan (150)", far, c, {0, 255, 128, 255}},
        {"bottom: blue (240)", c, far, {0, 0, 255, 255}},
        {"left: pink-red (330)", in, c, {255, 0, 128, 255}},
        // u = v = 51 / 101: red at value 126, green and blue at half of that.
        {"middle of the square: half saturation and value", c, c, {126, 62, 62, 255}},
        {"outside the ring: transparent", 0, 0, {0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        const auto p = pixelAt(image, k.x, k.y);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(p[size_t(i)], k.rgba[size_t(i)], 1) << k.where << " channel " << i;
    }
    // The top of the ring is the hue the reference angle names.
    Component::renderColorCircle(image, g, 0.0f, 240);
    const auto top = pixelAt(image, c, in);
    EXPECT_EQ(top, (std::array<int, 4>{0, 0, 255, 255}));
}

TEST(ColorCircle, PressesUpToEightPixelsBesideRingOrSquareStillTakeThem)
{
    const auto g = ColorCircleGeometry::compute(200, 200);
    ASSERT_EQ(g.sq, 102);
    ASSERT_EQ(g.off, 48);
    const int cx = g.ox + g.d / 2, cy = g.oy + g.d / 2;
    struct Case {
        const char* where;
        int x, y, part;
    };
    const Case cases[] = {
        {"8 outside the ring", cx + g.d / 2 + 8, cy, ColorCircleGeometry::kRing},
        {"9 outside the ring", cx + g.d / 2 + 9, cy, ColorCircleGeometry::kNone},
        {"on the ring", cx, g.oy + 5, ColorCircleGeometry::kRing},
        {"inside the square", cx, cy, ColorCircleGeometry::kSquare},
        {"8 left of the square", g.ox + g.off - 8, cy, ColorCircleGeometry::kSquare},
        {"9 left of the square", g.ox + g.off - 9, cy, ColorCircleGeometry::kNone},
    };
    for (const Case& k : cases)
        EXPECT_EQ(g.hitPart(k.x, k.y), k.part) << k.where;
    // Too small a control has nothing to draw or take.
    const auto tiny = ColorCircleGeometry::compute(6, 6);
    EXPECT_EQ(tiny.d, 0);
    EXPECT_EQ(tiny.hitPart(3, 3), ColorCircleGeometry::kNone);
}

TEST(ColorCircle, ASquareOfOnePixelIsFullSaturationAndValue)
{
    // d 10: ring 1, the square trunc(8 x 0.7071) - 4 = 1 pixel.
    const auto g = ColorCircleGeometry::compute(12, 12);
    ASSERT_EQ(g.sq, 1);
    float s = -1, v = -1;
    g.squareValues(g.ox + g.off, g.oy + g.off, s, v);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(v, 1.0f);
    g.squareValues(g.ox, g.oy, s, v);
    EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(v, 1.0f);
    QImage image;
    Component::renderColorCircle(image, g, 0.0f, 60);
    EXPECT_EQ(pixelAt(image, g.off, g.off), (std::array<int, 4>{255, 0, 0, 255}));
}

// A size no picture can be made for (a style's margin far below zero once made the pane that
// wide): the rows of the picture that was not made were written, and the program fell.
TEST(ColorCircle, ARingTooLargeForAnyPictureIsLeftUndrawn)
{
    const auto g = ColorCircleGeometry::compute(400000, 400000);
    ASSERT_GT(g.d, 0);
    QImage image;
    Component::renderColorCircle(image, g, 0.0f, 60);
    EXPECT_TRUE(image.isNull());
}

TEST(ColorCircle, RingHueFollowsThePointerAndNotTheCentre)
{
    const auto g = ColorCircleGeometry::compute(200, 200);
    const int cx = g.ox + g.d / 2, cy = g.oy + g.d / 2;
    float hue = -1;
    EXPECT_FALSE(g.ringHue(g.ox + 99, g.oy + 99, 60, hue));
    ASSERT_TRUE(g.ringHue(cx, g.oy, 60, hue));
    EXPECT_NEAR(hue, 60.0f / 360.0f, 1e-4);
    ASSERT_TRUE(g.ringHue(cx + 50, cy, 60, hue));
    EXPECT_NEAR(hue, 150.0f / 360.0f, 1e-4);
}

TEST(ColorState, GreysKeepTheHueAndBlackTheSaturation)
{
    ColorState s;
    ASSERT_TRUE(s.setColor({0.0f, 0.5f, 1.0f, 1.0f}));
    const float hue = s.hue;
    EXPECT_NEAR(hue, 210.0f / 360.0f, 1e-3);
    EXPECT_NEAR(s.saturation, 1.0f, 1e-6);

    ASSERT_TRUE(s.setColor({0.5f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(s.hue, hue);
    EXPECT_EQ(s.saturation, 0.0f);

    ASSERT_TRUE(s.setColor({0.0f, 0.5f, 1.0f, 1.0f}));
    ASSERT_TRUE(s.setColor({0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(s.hue, hue);
    EXPECT_NEAR(s.saturation, 1.0f, 1e-6);
    EXPECT_EQ(s.value, 0.0f);

    // The same bytes change nothing, not even alpha.
    EXPECT_FALSE(s.setColor({0.001f, 0.001f, 0.001f, 0.5f}));
    EXPECT_EQ(s.current[3], 1.0f);
}

TEST(ColorState, ContrastGreyStandsOutWithinItsBounds)
{
    EXPECT_FLOAT_EQ(ColorState::contrastGrey({0, 0, 0, 1}), 0.66f);
    EXPECT_FLOAT_EQ(ColorState::contrastGrey({1, 1, 1, 1}), 0.34f);
    EXPECT_FLOAT_EQ(ColorState::contrastGrey({1.0f, 128.0f / 255.0f, 0, 1}), 0.2f);
}

TEST(ColorPalette, EveryPointOfTheGridIsACell)
{
    struct Case {
        int x, y, cell;
    };
    const Case cases[] = {{0, 0, 0}, {159, 0, 7}, {0, 20, 8}, {159, 159, 63}, {-5, -5, 0}, {500, 500, 63}};
    for (const Case& k : cases)
        EXPECT_EQ(Component::EffectColorPaletteControl::cellAt(k.x, k.y, 160, 160), k.cell) << k.x << "," << k.y;
}

TEST(ColorPalette, LinesThatDoNotParseAreSkipped)
{
    struct Case {
        const char* line;
        bool sets;
        size_t index;
    };
    const Case cases[] = {
        {"8=ff0000|red", true, 8},
        {"9=df0000", true, 9},
        {"64=ff0000", false, 0},
        {"-1=ff0000", false, 0},
        {"x=ff0000", false, 0},
        {"3=zz0000", false, 0},
        {"3=ff0000=1", false, 0},
        {"; 3=ff0000", false, 0},
        {"", false, 0},
    };
    for (const Case& k : cases) {
        size_t index = 0;
        Effect::PaletteEntry entry;
        EXPECT_EQ(Effect::PaletteDefine::parseLine(k.line, index, entry), k.sets) << k.line;
        if (k.sets) {
            EXPECT_EQ(index, k.index) << k.line;
        }
    }
}

} // namespace

namespace {

// The grid's fallback is the palette registered first, not whichever the table hashes first.
TEST(ColorPalette, TheFirstRegisteredPaletteIsTheFallback)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvok2-palette-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    const char* names[] = {"zz", "mm", "aa", "qq"};
    for (const char* name : names)
        std::ofstream(folder / (std::string(name) + ".palette"), std::ios::binary) << "0=ff0000\r\n";
    Effect::PaletteManager manager(System::Utf8ToWide(folder.string()));
    EXPECT_EQ(manager.first(), nullptr);
    for (const char* name : names)
        manager.registerPalette(System::Utf8ToWide((folder / (std::string(name) + ".palette")).string()));
    ASSERT_TRUE(manager.first());
    EXPECT_EQ(manager.first()->get().name, u"zz");
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

} // namespace
