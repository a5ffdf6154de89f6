/*
 * Opens a font at a size and turns design units into pixels, first for the line and then for
 * single glyphs. setFont comes first, since faceFor and both glyph setters read the face and size
 * it leaves. The setters ask faceFor which face draws a character, then scale the metrics by that
 * face's own em. faceFor is const but fills mutable members with the faces it opens.
 */
#include "media/FontFace.h"

#include <algorithm>

#include "media/Direct2DService.h"

namespace Media {

void FontFace::setFont(const std::u16string& name, float newSize, bool newBold, bool newItalic, bool strikethrough,
    bool newVertical)
{
    face = Direct2DService::Get().fontManager().openFace(name, newBold, newItalic);
    if (!face || (fallback && face->file() != fallback->file()))
        fallback.reset();
    // These faces were picked for the previous weight and slant.
    characterFaces.clear();
    bold = newBold;
    italic = newItalic;
    size = newSize;
    vertical = newVertical;
    const Platform::FaceMetrics& m = face->metrics();
    // Pixels per design unit: size 20 on a 1000-unit em gives 0.02, so an ascent of 800 puts the
    // horizontal baseline at 16.
    scale = size / static_cast<float>(m.unitsPerEm);
    // Vertical text advances by the size itself and takes half of it as baseline, whatever the
    // face's ascent and descent.
    lineAdvance = vertical ? size : static_cast<float>(m.ascent + m.lineGap + m.descent) * scale;
    baseline = vertical ? size * 0.5f : static_cast<float>(m.ascent) * scale;
    strikeThickness = strikethrough ? static_cast<float>(m.strikeoutThickness) * scale : 0.0f;
    strikePosition = static_cast<float>(m.strikeoutPosition) * scale;
}

const std::shared_ptr<Platform::FontFace>& FontFace::faceFor(char32_t codePoint, uint32_t& glyph) const
{
    glyph = face->glyphIndex(codePoint);
    // Glyph 0 means the face lacks the character; it is also what the caller gets when every later
    // step fails.
    if (glyph != 0)
        return face;
    if (!fallback) {
        auto file = Platform::FontCatalog::findFaceOrFallback(Platform::FontCatalog::kFallbackFamily, bold ? 700 : 400,
            italic);
        if (!file)
            return face;
        // Bold is simulated only on a file lighter than 600, so a semibold file is not thickened
        // again.
        fallback = Platform::FontFace::open(*file, bold && file->weight < 600, italic && !file->italic);
    }
    uint32_t other = fallback->glyphIndex(codePoint);
    if (other != 0) {
        glyph = other;
        return fallback;
    }
    // Last, any installed font that has it (emoji come from a colour font).
    auto file = Platform::FontCatalog::findFaceForCharacter(codePoint, bold ? 700 : 400, italic);
    if (!file)
        return face;
    try {
        auto found = Platform::FontFace::open(*file, bold && file->weight < 600, italic && !file->italic);
        if (uint32_t index = found->glyphIndex(codePoint); index != 0) {
            glyph = index;
            // The map owns the face, so the returned reference outlives this call; it holds until
            // the next setFont.
            characterFaces[codePoint] = std::move(found);
            return characterFaces[codePoint];
        }
    } catch (const std::exception&) {
        // An unreadable font draws the missing-glyph box, as without it.
    }
    return face;
}

void FontGlyph::scaleMetrics()
{
    advanceX = static_cast<float>(design.advanceWidth) * scale;
    advanceY = static_cast<float>(design.advanceHeight) * scale;
    leftBearing = static_cast<float>(design.leftSideBearing) * scale;
    rightBearing = static_cast<float>(design.rightSideBearing) * scale;
    topBearing = static_cast<float>(design.topSideBearing) * scale;
    bottomBearing = static_cast<float>(design.bottomSideBearing) * scale;
    // A negative bearing is ink outside the glyph's box: -3 gives an overhang of 3, while 2 gives
    // 0.
    leftOverhang = std::max(0.0f, -leftBearing);
    rightOverhang = std::max(0.0f, -rightBearing);
    topOverhang = std::max(0.0f, -topBearing);
    bottomOverhang = std::max(0.0f, -bottomBearing);
}

void FontGlyph::setGlyph(const FontFace& font, char32_t character, float lineBaseline)
{
    codePoint = character;
    face = font.faceFor(character, glyph);
    // A fallback face can have another em than font.face, so font.scale would not fit here.
    scale = font.size / static_cast<float>(face->metrics().unitsPerEm);
    design = face->glyphMetrics(glyph);
    scaleMetrics();
    originOffsetX = 0.0f;
    originOffsetY = lineBaseline;
}

void FontGlyph::setGlyphVertical(const FontFace& font, char32_t character, float lineBaseline)
{
    codePoint = character;
    face = font.faceFor(character, glyph);
    // faceFor still has to choose the face; its index is then replaced by the vertical form,
    // before the metrics are read.
    glyph = face->verticalGlyphIndex(character);
    scale = font.size / static_cast<float>(face->metrics().unitsPerEm);
    design = face->glyphMetrics(glyph);
    scaleMetrics();
    originOffsetX = -advanceX / 2.0f - lineBaseline;
    originOffsetY = static_cast<float>(design.verticalOriginY) * scale;
}

} // namespace Media
