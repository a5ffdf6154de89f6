/*
 * Lays out short texts, renders them to a floating-point canvas and checks the result as ink,
 * pixels, widths or character records. Glyph placement is compared with a reference drawn glyph by
 * glyph from the same font file. Layout has to run before drawing or measuring, because the canvas
 * takes its size from the laid-out extents. Expected distances rest on the default text size of 40
 * pixels unless a case passes its own size.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "media/DrawTestSupport.h"
#include "media/FreeTypeReference.h"
#include "media/TextDraw.h"
#include "platform/draw/FontCatalog.h"

namespace {

using Media::TextDraw;

const char16_t* kFamily = u"Noto Sans CJK JP";

// Fields not set here keep the defaults of Parameters. Changing the default size of 40 breaks
// expectations such as the 90-pixel width of two vertical lines with a gap of 10.
TextDraw::Parameters params(std::u16string text, float size = 40.0f)
{
    TextDraw::Parameters p;
    p.text = std::move(text);
    p.font = kFamily;
    p.size = size;
    return p;
}

// Keeps the text together with its canvas so that measurements can be read after drawing. A
// reference into the text's records is valid only while this object lives, so tests that keep one
// also keep the Drawn in a variable.
struct Drawn {
    std::unique_ptr<TextDraw> text;
    std::unique_ptr<Platform::Canvas> canvas;
};

Drawn drawText(const TextDraw::Parameters& p, bool perCharacter = false)
{
    Drawn d{std::make_unique<TextDraw>(p), nullptr};
    // Has to come first: the atlas size, margins and extents read below are results of the layout.
    d.text->drawLines(nullptr);
    int w, h;
    if (perCharacter) {
        w = static_cast<int>(std::ceil(d.text->atlasWidth));
        h = static_cast<int>(std::ceil(d.text->atlasHeight));
        d.text->setPerCharacter(true);
    } else {
        // The margins hold ink outside the text's own extent, such as edges and shadows. Rounding
        // up keeps a fractional last column or row on the canvas.
        w = static_cast<int>(std::ceil(d.text->marginLeft + d.text->width + d.text->marginRight));
        h = static_cast<int>(std::ceil(d.text->marginTop + d.text->height + d.text->marginBottom));
    }
    // At least 1 x 1, so a text that lays out to nothing still gets a valid canvas.
    d.canvas = std::make_unique<Platform::Canvas>(std::max(w, 1), std::max(h, 1), Platform::CanvasFormat::Rgba16F);
    d.text->draw(*d.canvas);
    return d;
}

// Runs the layout only, with no canvas. The margins are not included, so widths of separate texts
// can be added up.
float measureWidth(std::u16string text)
{
    TextDraw t(params(std::move(text)));
    t.drawLines(nullptr);
    return t.width;
}

Platform::FontFile fallbackFile()
{
    auto file = Platform::FontCatalog::findFace(kFamily, 400, false);
    EXPECT_TRUE(file.has_value());
    return *file;
}

// Mean absolute difference of alpha, and the coverage ratio.
void expectMatches(const std::vector<float>& drawn, const std::vector<float>& reference)
{
    // ASSERT leaves only this helper, not the test that called it. Unequal sizes would make the
    // loop below read past the end of the reference.
    ASSERT_EQ(drawn.size(), reference.size());
    double diff = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
        diff += std::fabs(drawn[i] - reference[i]);
    // Dividing by the reference's ink makes the limits independent of the canvas size. With a
    // coverage of 1000, the summed difference must stay below 60 and the drawn ink between 970 and
    // 1030.
    double coverage = DrawTest::sum(reference);
    // Rejects a blank reference, which would otherwise make the divisions below meaningless.
    ASSERT_GT(coverage, 50.0);
    EXPECT_LT(diff / coverage, 0.06) << "placement differs from the reference";
    EXPECT_NEAR(DrawTest::sum(drawn) / coverage, 1.0, 0.03) << "coverage differs from the reference";
}

TEST(TextDraw, HorizontalGlyphsMatchFreeTypeReference)
{
    const std::u16string text = u"Tag漢字かなAbc";
    Drawn d = drawText(params(text, 48.0f));
    Platform::FontFile file = fallbackFile();
    DrawTest::FreeTypeReference ref(file.path, file.index, 48.0f);
    int w = d.canvas->width(), h = d.canvas->height();
    std::vector<float> reference(static_cast<size_t>(w) * h, 0.0f);
    // The reference pen starts where the layout says the line starts, so the comparison covers
    // glyph shapes and advances. The baseline is checked separately against the font's ascent.
    float x = d.text->marginLeft + d.text->lineRecords()[0].offset;
    float baseline = d.text->marginTop + d.text->lineRecords()[0].baseline;
    EXPECT_NEAR(d.text->lineRecords()[0].baseline, ref.ascent(), 0.5f);
    // Steps through UTF-16 units, so a character outside the basic plane would be split into two
    // wrong glyphs. Keep the sample text free of surrogate pairs.
    for (char16_t c : text) {
        ref.draw(reference, w, h, c, x, baseline);
        x += ref.metrics(c, false).advanceX;
    }
    EXPECT_NEAR(d.text->width, x - d.text->marginLeft, 0.5f);
    expectMatches(DrawTest::alphaOf(*d.canvas), reference);
}

TEST(TextDraw, VerticalGlyphsMatchFreeTypeReference)
{
    const std::u16string text = u"縦書漢字";
    auto p = params(text, 48.0f);
    p.vertical = true;
    Drawn d = drawText(p);
    Platform::FontFile file = fallbackFile();
    DrawTest::FreeTypeReference ref(file.path, file.index, 48.0f);
    int w = d.canvas->width(), h = d.canvas->height();
    std::vector<float> reference(static_cast<size_t>(w) * h, 0.0f);
    // One line: its centre is half a line height left of the right end of the text.
    float centre = d.text->marginLeft + d.text->width - 48.0f / 2.0f;
    float y = d.text->marginTop + d.text->lineRecords()[0].offset;
    for (char16_t c : text) {
        auto m = ref.metrics(c, true);
        // Each glyph is centred on the column by half its horizontal advance, while the vertical
        // origin moves the pen down to the glyph's baseline.
        ref.draw(reference, w, h, c, centre - m.advanceX / 2.0f, y + m.verticalOriginY);
        y += m.advanceY;
    }
    EXPECT_NEAR(d.text->height, y - d.text->marginTop, 0.5f);
    expectMatches(DrawTest::alphaOf(*d.canvas), reference);
}

TEST(TextDraw, VerticalPunctuationTakesItsVerticalForm)
{
    // The ideographic comma sits low left in a horizontal cell, high right in a vertical one.
    auto centreOf = [](bool vertical) {
        auto p = params(u"、", 64.0f);
        p.vertical = vertical;
        Drawn d = drawText(p);
        auto [x, y] = DrawTest::centroid(*d.canvas);
        // Positions become fractions of the canvas, because the horizontal and vertical canvases
        // need not have the same shape.
        return std::make_pair(x / d.canvas->width(), y / d.canvas->height());
    };
    auto horizontal = centreOf(false);
    auto vertical = centreOf(true);
    EXPECT_LT(horizontal.first, 0.5);
    EXPECT_GT(vertical.first, 0.5);
    EXPECT_LT(vertical.second, horizontal.second);
}

TEST(TextDraw, EdgeAndShadowSurroundTheGlyphs)
{
    auto plain = drawText(params(u"字A"));
    auto edged = params(u"字A");
    edged.edgeRatio = 0.1f;   // 4 pixels
    // A red edge and a blue fill let the pixel count below tell the two apart.
    edged.edgeColor = {1, 0, 0, 1};
    edged.fillColor = {0, 0, 1, 1};
    auto withEdge = drawText(edged);
    EXPECT_GT(withEdge.canvas->alphaSum(), plain.canvas->alphaSum() * 1.3);
    // The edge keeps the margins wide enough that no ink touches the border.
    for (int x = 0; x < withEdge.canvas->width(); ++x) {
        EXPECT_LT(withEdge.canvas->pixel(x, 0).a, 0.05f);
        EXPECT_LT(withEdge.canvas->pixel(x, withEdge.canvas->height() - 1).a, 0.05f);
    }
    int red = 0, blue = 0;
    for (int y = 0; y < withEdge.canvas->height(); ++y)
        for (int x = 0; x < withEdge.canvas->width(); ++x) {
            auto c = withEdge.canvas->pixel(x, y);
            // The comparison adds 0 or 1. Pixels where red and blue blend count for neither.
            red += c.r > 0.9f && c.b < 0.1f;
            blue += c.b > 0.9f && c.r < 0.1f;
        }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);

    auto shadowed = params(u"字A");
    shadowed.shadowAlpha = 0.5f;
    shadowed.edgeColor = {0, 0, 0, 1};
    auto withShadow = drawText(shadowed);
    // The shadow (offset 0.05 x 40 = 2 pixels) stays inside the measured image.
    for (int y = 0; y < withShadow.canvas->height(); ++y)
        EXPECT_LT(withShadow.canvas->pixel(withShadow.canvas->width() - 1, y).a, 0.05f);
    int halfAlpha = 0;
    // Counts pixels with alpha between 0.48 and 0.52, the shadow's own opacity. Opaque glyph
    // pixels and empty ones fall outside that range.
    for (int y = 0; y < withShadow.canvas->height(); ++y)
        for (int x = 0; x < withShadow.canvas->width(); ++x)
            halfAlpha += std::fabs(withShadow.canvas->pixel(x, y).a - 0.5f) < 0.02f;
    EXPECT_GT(halfAlpha, 20) << "the shadow shows at half alpha beside the glyphs";
}

TEST(TextDraw, SizeTagsScaleTheText)
{
    float base = measureWidth(u"AB");
    // The factor is the resulting size divided by 40: "<s+40>" gives 80 / 40 = 2, "<s20>" gives
    // 0.5, "<s80><s>" returns to 40, and "<s2000>" stops at 1000 / 40 = 25.
    struct Case {
        const char16_t* text;
        float factor;
    } cases[] = {
        {u"<s*2>AB", 2.0f},
        {u"<s+40>AB", 2.0f},
        {u"<s20>AB", 0.5f},
        {u"<s80><s>AB", 1.0f},
        {u"<s2000>AB", 25.0f},   // limited to 1000
    };
    for (const Case& c : cases)
        EXPECT_NEAR(measureWidth(c.text), base * c.factor, base * 0.01f) << std::string(c.text, c.text + 3);
}

TEST(TextDraw, TextThatIsNoTagIsDrawn)
{
    for (const char16_t* text : {u"<p10>", u"<x>", u"ab<", u"<s*>", u"<w>", u"<s1,a,b,c,d>", u"<r.>"}) {
        std::u16string s = text;
        TextDraw t(params(s));
        t.drawLines(nullptr);
        // The count equals the text length only if each unit, brackets included, became a
        // character. "<p10>" fits the scanner's pattern but has no second coordinate, so it must
        // still count as 5.
        EXPECT_EQ(t.characterCount(), static_cast<int>(s.size())) << std::string(s.begin(), s.end());
    }
    TextDraw tagged(params(u"<p+5,-5><#><@><s><r><c><w1>A"));
    tagged.drawLines(nullptr);
    EXPECT_EQ(tagged.characterCount(), 1);
}

TEST(TextDraw, PositionTagMovesThePen)
{
    float a = measureWidth(u"A"), b = measureWidth(u"B");
    // A signed value moves the pen from where "A" ended. The unsigned one below counts from the
    // start of the line, so the width of "A" drops out and 200 + b remains.
    EXPECT_NEAR(measureWidth(u"A<p+50,0>B"), a + 50.0f + b, 0.01f);
    EXPECT_NEAR(measureWidth(u"A<p200,0>B"), 200.0f + b, 0.01f);
}

TEST(TextDraw, ColourTagsChangeTheFill)
{
    auto d = drawText(params(u"<#ff0000>■<#>■"));
    int w = d.canvas->width(), h = d.canvas->height();
    // With two equally wide blocks, a quarter and three quarters of the width fall inside the
    // first and the second.
    auto left = d.canvas->pixel(w / 4, h / 2), right = d.canvas->pixel(w * 3 / 4, h / 2);
    EXPECT_GT(left.r, 0.9f);
    // Green is the telling channel, since red is high in both the red and the white block.
    EXPECT_LT(left.g, 0.1f);
    EXPECT_GT(right.g, 0.9f);   // the default white again
    // A name that no preset table knows gives the default fill.
    auto named = drawText(params(u"<#nosuchcolour>■"));
    EXPECT_GT(named.canvas->pixel(named.canvas->width() / 2, named.canvas->height() / 2).g, 0.9f);
}

TEST(TextDraw, DisplaySpeedWaitsAndClears)
{
    auto p = params(u"abcdef");
    p.displaySpeed = 10.0;
    p.currentTime = 0.25;
    // At 10 characters a second, the characters appear at 0.0, 0.1, 0.2 and 0.3, so three are
    // visible at 0.25.
    EXPECT_EQ(drawText(p, true).text->characterRecords().size(), 3u);

    p.text = u"abc<w1>def";
    p.currentTime = 100.0;
    auto waited = drawText(p, true);
    ASSERT_EQ(waited.text->characterRecords().size(), 6u);
    // Three characters take 0.3 seconds and the tag adds 1, so "d" appears at 1.3.
    EXPECT_NEAR(waited.text->characterRecords()[3].time, 1.3f, 1e-4f);

    p.text = u"abc<w*1>d";
    // The same 0.3 seconds plus a wait of 3, which fits 1 second for each of the three characters
    // before the tag.
    EXPECT_NEAR(drawText(p, true).text->characterRecords()[3].time, 3.3f, 1e-4f);

    p.displaySpeed = 0.0;
    p.text = u"abc<c>def";
    auto cleared = drawText(p, true);
    auto& r = cleared.text->characterRecords();
    ASSERT_EQ(r.size(), 3u);
    // The index keeps counting across the clear: "d" is the first record left, yet the fourth
    // character of the text.
    EXPECT_EQ(r[0].index, 3);
    auto full = drawText(params(u"abc"), true);
    // After the clear the pen is back at the start, so "d" lands where "a" would. The tolerance
    // leaves room for their different widths.
    EXPECT_NEAR(r[0].centerX, full.text->characterRecords()[0].centerX, 1.0f);
    EXPECT_NEAR(r[0].centerY, full.text->characterRecords()[0].centerY, 1.0f);
}

TEST(TextDraw, LinesAlignAndTagOnlyLinesCount)
{
    TextDraw three(params(u"A\n<#>\nB"));
    three.drawLines(nullptr);
    TextDraw one(params(u"A"));
    one.drawLines(nullptr);
    // The middle line holds only a tag and no character, but must still take a full line height.
    EXPECT_NEAR(three.height, one.height * 3.0f, 0.01f);

    auto p = params(u"AAAA\nA");
    p.alignment = 1.0f;
    auto d = drawText(p, true);
    auto& r = d.text->characterRecords();
    ASSERT_EQ(r.size(), 5u);
    // Record 4 is the lone "A" of the second line. Right alignment puts it below record 3, the
    // last one of the first line.
    EXPECT_NEAR(r[4].centerX, r[3].centerX, 0.01f);
}

TEST(TextDraw, StrikethroughJoinsAcrossCharacters)
{
    // The style letter is the third value; the two empty places before it leave out size and
    // family.
    auto p = params(u"<s,,S>ああ");
    auto d = drawText(p);
    // A horizontal band of ink runs between the two characters' inks.
    auto plain = drawText(params(u"ああ"));
    EXPECT_GT(d.canvas->alphaSum(), plain.canvas->alphaSum() + 40.0);
}

TEST(TextDraw, LongTextOfTagStartsIsScannedSafely)
{
    std::u16string text;
    // No "<s" is ever closed, so each "<" starts a scan that fails. Without a limit on the
    // look-ahead, each scan could run to the end of the text and the work would grow with the
    // square of its length.
    for (int i = 0; i < 200000; ++i)
        text += u"<s";
    TextDraw t(params(text, 4.0f));
    t.drawLines(nullptr);
    EXPECT_EQ(t.characterCount(), 400000);
}

} // namespace

namespace {

TEST(TextDraw, VerticalLinesRunRightToLeft)
{
    auto p = params(u"あい\nう");
    p.vertical = true;
    p.lineSpacing = 10.0f;
    auto d = drawText(p, true);
    auto& r = d.text->characterRecords();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_NEAR(r[1].centerY - r[0].centerY, 40.0f, 0.5f);            // down by the advance
    EXPECT_NEAR(r[0].centerX - r[2].centerX, 40.0f + 10.0f, 0.5f);    // next line one line (and gap) left
    // Two columns of 40 plus the gap of 10.
    EXPECT_NEAR(d.text->width, 90.0f, 0.5f);
}

TEST(TextDraw, SpeedTagChangesTheCharacterTimes)
{
    auto p = params(u"a<r2>bc<r>d");
    p.displaySpeed = 10.0;
    p.currentTime = 100.0;
    auto d = drawText(p, true);
    auto& r = d.text->characterRecords();
    ASSERT_EQ(r.size(), 4u);
    // A character's own speed sets the delay after it: "a" at 10 a second puts "b" at 0.1, then
    // "b" and "c" at 2 a second add 0.5 each, giving 0.6 and 1.1.
    EXPECT_NEAR(r[1].time, 0.1f, 1e-4f);
    EXPECT_NEAR(r[2].time, 0.6f, 1e-4f);
    EXPECT_NEAR(r[3].time, 1.1f, 1e-4f);   // back to the default speed after "c"
}

} // namespace
