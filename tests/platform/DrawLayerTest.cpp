/*
 * Exercises the drawing layer from path geometry through canvases and painting to font lookup and
 * glyph metrics. Painters live in inner scopes, so each one is destroyed before the canvas it drew
 * on is read. The font tests depend on Noto Sans CJK JP and DejaVu Sans being available to the
 * catalog.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/draw/Canvas.h"
#include "platform/draw/DrawPath.h"
#include "platform/draw/FontCatalog.h"
#include "platform/draw/FontFace.h"
#include "platform/draw/Painter.h"

namespace {

using namespace Platform;

const Brush kWhite = Brush::solid({1, 1, 1, 1});

TEST(DrawPath, ArcsFollowTheEndpointForm)
{
    // Two half circles, clockwise, make a full circle of radius 20 around (30, 30).
    DrawPath circle;
    circle.moveTo(50, 30);
    // The end points lie 40 apart, exactly the diameter, so each arc is a half circle whichever
    // way the large-arc flag is set.
    circle.arcTo(10, 30, 20, 20, 0, true, true);
    circle.arcTo(50, 30, 20, 20, 0, true, true);
    circle.closeFigure();
    Canvas canvas(60, 60, CanvasFormat::Bgra8);
    {
        Painter painter(canvas);
        painter.fillPath(circle, kWhite);
    }
    // The sum counts an opaque pixel as 1, so it approximates the area, about 1256.6; the
    // tolerance absorbs the antialiased rim.
    EXPECT_NEAR(canvas.alphaSum(), std::numbers::pi * 400.0, 10.0);
    // Clockwise from the right end passes through the bottom (y down).
    DrawPath half;
    half.moveTo(50, 30);
    half.arcTo(10, 30, 20, 20, 0, false, true);
    EXPECT_NEAR(half.bounds().bottom, 50.0f, 0.1f);
    EXPECT_NEAR(half.bounds().top, 30.0f, 0.1f);
    // Radii too small to reach grow until they do.
    DrawPath small;
    small.moveTo(0, 0);
    // A chord of 10 needs a radius of at least 5, so the radius of 1 grows to 5 and the arc peaks
    // at y = -5.
    small.arcTo(10, 0, 1, 1, 0, false, true);
    EXPECT_NEAR(small.bounds().top, -5.0f, 0.1f);   // clockwise from the left goes over the top
}

TEST(Canvas, SizesAreCheckedBeforeAllocation)
{
    // A side must be at least 1, and 16385 is already too long.
    EXPECT_THROW(Canvas(0, 10), std::invalid_argument);
    EXPECT_THROW(Canvas(16385, 1), std::invalid_argument);
    Canvas c(3, 2, CanvasFormat::Rgba16F);
    c.clear({1, 0, 0, 0.5f});
    auto p = c.pixel(2, 1);
    EXPECT_NEAR(p.r, 0.5f, 0.01f);   // premultiplied
    EXPECT_NEAR(p.a, 0.5f, 0.01f);
    // The requested 5 x 5 area is cut to the canvas: from column 2 of 3 only one column remains.
    EXPECT_EQ(c.copy(2, 1, 5, 5).width(), 1);
}

// A large canvas lies in memory of its own (huge pages): it starts transparent, is drawn and
// copied like a small one, and a copy changed later leaves the first as it was.
TEST(Canvas, ALargeCanvasBehavesLikeASmallOne)
{
    for (CanvasFormat format : {CanvasFormat::Bgra8, CanvasFormat::Rgba16F}) {
        Canvas large(1921, 1081, format);
        // The last pixel is checked because it lies at the far end of the memory.
        EXPECT_EQ(large.pixel(1920, 1080).a, 0.0f);
        {
            Painter painter(large);
            painter.fillRect({1900, 1000, 1921, 1081}, kWhite);
        }
        EXPECT_NEAR(large.pixel(1920, 1080).a, 1.0f, 0.01f);
        Canvas copy = large;
        // Clearing the copy must not reach the original, which would happen if the two shared
        // their pixels.
        copy.clear({0, 0, 0, 0});
        EXPECT_NEAR(large.pixel(1920, 1080).a, 1.0f, 0.01f);
        EXPECT_EQ(copy.pixel(1920, 1080).a, 0.0f);
        // After the move only the new canvas is read; (1910, 1010) lies inside the rectangle
        // filled above.
        Canvas moved = std::move(large);
        EXPECT_NEAR(moved.pixel(1910, 1010).a, 1.0f, 0.01f);
    }
}

TEST(Painter, ClipsLayersAndGradients)
{
    Canvas canvas(20, 10, CanvasFormat::Bgra8);
    {
        Painter painter(canvas);
        // The fill covers the whole canvas, so the clip alone keeps x = 15 empty, while the
        // layer's opacity halves the white at x = 5. Layer and clip are popped in the reverse
        // order of their pushes.
        painter.pushClip({0, 0, 10, 10});
        painter.pushLayer(0.5f);
        painter.fillRect({0, 0, 20, 10}, kWhite);
        painter.popLayer();
        painter.popClip();
    }
    EXPECT_NEAR(canvas.pixel(5, 5).a, 0.5f, 0.01f);
    EXPECT_LT(canvas.pixel(15, 5).a, 0.01f);

    // Both colours are opaque, so the gradient replaces what the first painter left. The centre of
    // pixel 0 lies at 0.5 / 20, or 2.5 % of the way, which leaves red near 0.975; pixel 19 mirrors
    // this for blue.
    Brush gradient = Brush::linear({1, 0, 0, 1}, {0, 0, 1, 1});
    gradient.start = {0, 5};
    gradient.end = {20, 5};
    {
        Painter painter(canvas);
        painter.fillRect({0, 0, 20, 10}, gradient);
    }
    EXPECT_GT(canvas.pixel(0, 5).r, 0.9f);
    EXPECT_GT(canvas.pixel(19, 5).b, 0.9f);
}

TEST(FontCatalog, FindsFamiliesFacesAndTheFallback)
{
    auto regular = FontCatalog::findFace(u"Noto Sans CJK JP", 400, false);
    ASSERT_TRUE(regular);
    // The family name is matched without regard to case.
    auto bold = FontCatalog::findFace(u"noto sans cjk jp", 700, false);
    ASSERT_TRUE(bold);
    // The weight found need only be near the one asked for, hence a lower bound instead of exactly
    // 700.
    EXPECT_GE(bold->weight, 600);
    EXPECT_NE(bold->path, regular->path);
    EXPECT_FALSE(FontCatalog::findFace(u"No Such Family 123", 400, false));
    auto fallback = FontCatalog::findFaceOrFallback(u"No Such Family 123", 400, false);
    ASSERT_TRUE(fallback);
    // An unknown family falls back to the same file as the regular Japanese face.
    EXPECT_EQ(fallback->path, regular->path);

    auto faces = FontCatalog::listUprightFaces("en");
    bool light = false, plain = false;
    for (const auto& f : faces) {
        EXPECT_FALSE(f.file.italic);
        // The light face is listed under a display name of its own but still reports the family it
        // belongs to.
        light |= f.displayName == u"DejaVu Sans Light" && f.family == u"DejaVu Sans";
        plain |= f.displayName == u"DejaVu Sans";
    }
    EXPECT_TRUE(light);
    EXPECT_TRUE(plain);
    EXPECT_FALSE(FontCatalog::addApplicationFont("/nonexistent/font.ttf"));
}

TEST(FontFace, GlyphsMetricsAndVerticalForms)
{
    auto file = FontCatalog::findFace(u"Noto Sans CJK JP", 400, false);
    ASSERT_TRUE(file);
    auto face = FontFace::open(*file, false, false);
    // Compares the returned handles, so equal arguments must yield the same face object.
    EXPECT_EQ(face, FontFace::open(*file, false, false));   // opened once
    EXPECT_EQ(face->metrics().unitsPerEm, 1000);
    uint32_t comma = face->glyphIndex(U'、');
    ASSERT_NE(comma, 0u);
    // The comma has a separate glyph for vertical text; a character without one gets its ordinary
    // glyph back.
    EXPECT_NE(face->verticalGlyphIndex(U'、'), comma);
    EXPECT_EQ(face->verticalGlyphIndex(U'漢'), face->glyphIndex(U'漢'));
    // A private-use code point the font does not cover gives index 0, the missing glyph.
    EXPECT_EQ(face->glyphIndex(0x10FFFD), 0u);
    auto m = face->glyphMetrics(face->glyphIndex(U'漢'));
    // With 1000 units per em, a full-width character advances exactly one em in both directions.
    EXPECT_EQ(m.advanceWidth, 1000);
    EXPECT_EQ(m.advanceHeight, 1000);
    EXPECT_GT(m.verticalOriginY, 800);
    EXPECT_FALSE(face->outline(face->glyphIndex(U'A')).isEmpty());

    auto slanted = FontFace::open(*file, false, true);
    uint32_t l = face->glyphIndex(U'l');
    // Slanting shifts points to the right in proportion to their height, so a tall letter such as
    // l shows it clearly; 50 is in design units.
    EXPECT_GT(slanted->outline(l).bounds().right, face->outline(l).bounds().right + 50.0f);
    auto shaped = face->shape(u"AV漢", false);
    ASSERT_EQ(shaped.size(), 3u);
    // The cluster is the index in the text where the glyph's character starts, here 2 for the
    // third one.
    EXPECT_EQ(shaped[2].cluster, 2u);
}

} // namespace
