// Colour glyph bitmaps that FreeType decodes (uncompressed BGRA strikes): their pixels are
// premultiplied by alpha as stored, and their box follows the size asked.
#include <gtest/gtest.h>

#include <QImage>

#include "platform/draw/FontFace.h"
#include "platform/draw/QtDraw.h"

namespace {

// B: a 40 x 40 red square 10 pixels right of the origin on the baseline, in a strike of 60
// pixels per em; its outer 6 pixels half transparent (0, 0, 128, 128 premultiplied), the
// inside opaque. A: a glyph without colour.
const Platform::FontFile kFont{TARVOK2_TEST_DATA "/fonts/TarvokBitmapGlyphs.ttf", 0};

TEST(ColourGlyphBitmap, PixelsStayPremultipliedAndTheBoxScalesWithTheSize)
{
    auto face = Platform::FontFace::open(kFont, false, false);
    const uint32_t square = face->glyphIndex(U'B');
    ASSERT_TRUE(face->isColorGlyph(square));
    EXPECT_FALSE(face->isColorGlyph(face->glyphIndex(U'A')));

    struct Case {
        float pixelsPerEm;
        Platform::DrawRect box;
    };
    for (const Case& c : {Case{60.0f, {10, -40, 50, 0}}, Case{30.0f, {5, -20, 25, 0}}, Case{120.0f, {20, -80, 100, 0}}}) {
        SCOPED_TRACE(c.pixelsPerEm);
        const auto picture = face->colorPicture(square, c.pixelsPerEm, {0, 0, 0, 1});
        ASSERT_TRUE(picture);
        EXPECT_FLOAT_EQ(picture->box.left, c.box.left);
        EXPECT_FLOAT_EQ(picture->box.top, c.box.top);
        EXPECT_FLOAT_EQ(picture->box.right, c.box.right);
        EXPECT_FLOAT_EQ(picture->box.bottom, c.box.bottom);
        const QImage& image = picture->image.impl().image;
        ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(image.size(), QSize(40, 40));
        // Raw premultiplied words: the rim's red is as high as its alpha, not half of it.
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(2))[2], 0x80800000u);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(image.constScanLine(20))[20], 0xffff0000u);
    }

    // Layout measures the bitmap where the font has no outline to measure (design units).
    const Platform::GlyphMetrics metrics = face->glyphMetrics(square);
    EXPECT_NEAR(metrics.leftSideBearing, 1000 * 10 / 60, 1);
    EXPECT_NEAR(metrics.advanceWidth - metrics.rightSideBearing, 1000 * 50 / 60, 1);
}

} // namespace
