/*
 * Lays out tagged text and paints it in two passes over the same code. A pass runs startPass, then
 * beginLine, layoutLine, endLine and advanceLine for each line; layoutLine hands tags to applyTag
 * and the rest to layoutCharacter. The measuring pass has no target and collects extents, margins,
 * line records and the first visible character, which the drawing pass needs for alignment and
 * clears. It must therefore come first: draw() does nothing until it has counted a character. Pen,
 * clock and style are members that tags change in passing.
 */
#include "media/TextDraw.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "media/CanvasUpload.h"
#include "media/Color.h"
#include "media/Direct2DService.h"
#include "media/GlyphShapeCache.h"
#include "media/TextTagScanner.h"
#include "system/NumberText.h"

namespace Media {
namespace {

// Guards presetLookup(), which all TextDraw objects share.
std::mutex& lookupMutex()
{
    static std::mutex mutex;
    return mutex;
}

TextDraw::PresetColorLookup& presetLookup()
{
    static TextDraw::PresetColorLookup lookup;
    return lookup;
}

// Needs exactly six hex digits: "ff8000" qualifies, while "#ff8000" has seven characters and goes
// to the preset lookup instead.
bool isHexColor(std::u16string_view text)
{
    if (text.size() != 6)
        return false;
    return std::all_of(
        text.begin(), text.end(), [](char16_t c) { return System::NumberText::hexDigit(c) >= 0; });
}

} // namespace

void TextDraw::setPresetColorLookup(PresetColorLookup lookup)
{
    std::lock_guard lock(lookupMutex());
    presetLookup() = std::move(lookup);
}

TextDraw::TextDraw(Parameters parameters) : p(std::move(parameters)) {}

// Hex is tried before presets, so a preset whose name is six hex digits cannot be reached. An
// empty, unknown or unregistered name gives no colour, and the caller picks the default.
std::optional<Platform::DrawColor> TextDraw::parseColor(std::u16string_view text) const
{
    if (text.empty())
        return std::nullopt;
    if (isHexColor(text)) {
        const Color::Float4 c = Color::parseRGBAWide(text);
        return Platform::DrawColor{c[0], c[1], c[2], c[3]};
    }
    PresetColorLookup lookup;
    {
        // The function is copied under the lock and called after its release, so a slow lookup
        // does not hold up other threads, and one that sets a new lookup does not deadlock.
        std::lock_guard lock(lookupMutex());
        lookup = presetLookup();
    }
    return lookup ? lookup(std::u16string(text)) : std::nullopt;
}

// Sets the font from the current name and style flags, so those must be assigned before the call.
// The padding follows from the edge: with size 40, edge 4 and a shadow, shadowOffset is 2, inner1
// is 4 / 2 + 1 = 3 and inner2 is 3 + 2 = 5.
void TextDraw::applyStyle(float newSize, float newEdge)
{
    size = std::clamp(newSize, 1.0f, 1000.0f);
    face.setFont(fontName, size, bold, italic, strikethrough, p.vertical);
    edge = std::max(newEdge, 0.0f);
    shadowOffset = p.shadowAlpha > 0.0f ? size * 0.05f : 0.0f;
    inner1 = edge / 2.0f + 1.0f;
    inner2 = inner1 + shadowOffset;
}

// Lets a line grow, but not shrink, when a tag brings in a taller font. In the drawing pass the
// line starts with its final recorded height, so characters before the tag share the same baseline
// as those after it.
void TextDraw::raiseLineToFace()
{
    if (line.height < face.lineAdvance) {
        line.height = face.lineAdvance;
        line.baseline = face.baseline;
    }
}

void TextDraw::makeBrushes()
{
    if (!target)
        return;
    fillBrush = Platform::Brush::solid(fillColor);
    // With a shadow, the edge brush serves as the shadow brush and its alpha is scaled: edge alpha
    // 1 and shadowAlpha 0.5 give 0.5.
    Platform::DrawColor decoration = edgeColor;
    if (p.shadowAlpha > 0.0f)
        decoration.a *= p.shadowAlpha;
    edgeBrush = Platform::Brush::solid(decoration);
}

// Resets the pen, clock, style and atlas to the parameters, because tags of an earlier pass have
// changed them. Font name and flags are set before applyStyle, which reads them.
void TextDraw::startPass()
{
    fontName = p.font;
    bold = p.bold;
    italic = p.italic;
    strikethrough = false;
    applyStyle(p.size, p.edgeRatio * p.size);
    fillColor = p.fillColor;
    edgeColor = p.edgeColor;
    makeBrushes();

    position = 0;
    // A speed of 20 gives 0.05 seconds per character; a speed of 0 gives no delay, so characters
    // appear together unless a wait separates them.
    secondsPerCharacter = p.displaySpeed > 0.0 ? 1.0 / p.displaySpeed : 0.0;

    penX = penY = penZ = 0.0f;
    // Measured results survive into the drawing pass: beginLine aligns by width or height, and
    // firstVisible tells which characters a clear has already removed.
    if (!measured) {
        width = height = 0.0f;
        marginLeft = marginRight = marginTop = marginBottom = 0.0f;
        firstVisible = 0;
        lines.clear();
        measuredCharacters = 0;
    }
    // Vertical columns run from right to left. The measuring pass starts at 0 and goes negative;
    // the drawing pass starts at the measured width, which moves the same columns into positive
    // coordinates.
    if (p.vertical)
        penX = measured ? width : 0.0f;

    characterIndex = sinceClear = 0;
    nextTime = 0.0;
    lineIndex = 0;
    rowY = 0.0f;
    atlasWidth = atlasHeight = 0.0f;
    records.clear();
    strike = {};
}

void TextDraw::drawLines(Platform::Painter* drawTarget)
{
    target = drawTarget;
    startPass();
    for (;;) {
        beginLine();
        bool more = layoutLine();
        endLine();
        advanceLine();
        flushStrike();
        // Times do not decrease along ordinary text, so once the clock has passed currentTime the
        // following lines are not due. The measuring pass goes on to the end, so the extents cover
        // text that has yet to appear.
        if (target && nextTime > p.currentTime)
            break;
        if (!more)
            break;
    }
    if (!target)
        measuredCharacters = characterIndex;
    measured = true;
    target = nullptr;
}

void TextDraw::draw(Platform::Canvas& image)
{
    if (measuredCharacters <= 0)
        return;
    Platform::Painter painter(image);
    drawLines(&painter);
    painter.end();
}

// Paints on a canvas made for the image and uploads the result, after checking that there are both
// characters and a texture.
void TextDraw::draw(ResourceBuffer& image)
{
    if (measuredCharacters <= 0 || !image.hasTexture())
        return;
    Platform::Canvas canvas = CanvasUpload::makeCanvas(image);
    draw(canvas);
    CanvasUpload::upload(canvas, image);
}

void TextDraw::splitCharacters(const ResourceBuffer& atlas, const BufferSplitCallback& callback) const
{
    const int w = static_cast<int>(atlas.getWidth()), h = static_cast<int>(atlas.getHeight());
    // Cells that are empty or not fully inside the atlas are skipped, so the callback may run
    // fewer times than there are records.
    for (const CharacterRecord& r : records) {
        if (r.cellWidth <= 0 || r.cellHeight <= 0 || r.cellX < 0 || r.cellY < 0 || r.cellX + r.cellWidth > w
            || r.cellY + r.cellHeight > h)
            continue;
        auto cell = ResourceBuffer::create(static_cast<uint32_t>(r.cellWidth), static_cast<uint32_t>(r.cellHeight),
            atlas.getFormat());
        cell->copyRegion(atlas, r.cellX, r.cellY, r.cellWidth, r.cellHeight);
        // Recorded centres are relative to the text without margins, so the margins are added here
        // to give positions in the whole image.
        callback(std::move(cell), r.index, r.time, marginLeft + r.centerX, marginTop + r.centerY, r.z);
    }
}

void TextDraw::splitCharacters(const Platform::Canvas& atlas, const SplitCallback& callback) const
{
    for (const CharacterRecord& r : records) {
        if (r.cellWidth <= 0 || r.cellHeight <= 0 || r.cellX < 0 || r.cellY < 0
            || r.cellX + r.cellWidth > atlas.width() || r.cellY + r.cellHeight > atlas.height())
            continue;
        callback(atlas.copy(r.cellX, r.cellY, r.cellWidth, r.cellHeight), r.index, r.time, marginLeft + r.centerX,
            marginTop + r.centerY, r.z);
    }
}

// Places the pen at the line's start along the writing direction. With extent 200, length 80,
// alignment 0.5 and offset 0 the start is (200 - 80) * 0.5 = 60. In the measuring pass the length
// is still 0, so only the offset counts.
void TextDraw::beginLine()
{
    if (measured && lineIndex < static_cast<int>(lines.size())) {
        line = lines[lineIndex];
    } else {
        line = {face.lineAdvance, face.baseline, 0.0f, 0.0f};
    }
    float extent = p.vertical ? height : width;
    float start = line.length > 0.0f ? (extent - line.length) * p.alignment + line.offset : line.offset;
    if (p.vertical)
        penY = start;
    else
        penX = start;
    lineCharacters = 0;
    rowX = 0.0f;
    rowHeight = 0.0f;
}

void TextDraw::endLine()
{
    // The stored length is the pen position after the last character, so it includes the offset
    // and the letter spacing. Records are added only while measuring, and the drawing pass reads
    // them back by lineIndex.
    if (!measured)
        lines.push_back({line.height, line.baseline, line.offset, p.vertical ? penY : penX});
    ++lineIndex;
    atlasWidth = std::max(atlasWidth, rowX);
    // Each text line fills one atlas row, so the next row begins below the tallest cell of this
    // one.
    rowY += rowHeight;
    atlasHeight = std::max(atlasHeight, rowY);
}

// Extends the text extent by this line and moves the pen to the next. Measuring two vertical lines
// of height 40 with spacing 10 takes penX from 0 to -50 to -100 and width from 40 to 90, without
// the spacing after the last line.
void TextDraw::advanceLine()
{
    if (p.vertical) {
        float x = penX - line.height;
        width = std::max(width, -x);
        penX = x - p.lineSpacing;
    } else {
        height = std::max(height, penY + line.height);
        penY += line.height + p.lineSpacing;
    }
}

// Consumes text up to a newline, which gives true, or the end, which gives false. A newline at the
// very end therefore still produces one more empty line that adds to the extent.
bool TextDraw::layoutLine()
{
    const std::u16string& text = p.text;
    constexpr uint32_t kStepsPerCheckpoint = 256;
    while (position < text.size()) {
        // The step counter is not reset between passes, so measuring and drawing share one rhythm
        // of calls.
        if (p.checkpoint && ++steps % kStepsPerCheckpoint == 0)
            p.checkpoint();
        char16_t c = text[position];
        if (c == u'\n') {
            ++position;
            return true;
        }
        // Other control characters, such as tab and carriage return, are dropped and take no space
        // or display time.
        if (c < 32) {
            ++position;
            continue;
        }
        if (c == u'<') {
            // An unrecognised tag, or one that applyTag refuses, falls through, and its "<" is
            // laid out like any other character.
            if (auto tag = TextTagScanner::scan(text, position); tag && applyTag(*tag)) {
                // The position moves past the tag before clearText, which looks at the following
                // character for a newline.
                position += tag->length;
                if (tag->letter == u'c')
                    clearText();
                continue;
            }
        }
        char32_t codePoint = c;
        if (c >= 0xD800 && c <= 0xDBFF && position + 1 < text.size() && text[position + 1] >= 0xDC00
            && text[position + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
            // lone surrogate is passed on as its own value.
            codePoint = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[position + 1] - 0xDC00);
            ++position;
        }
        ++position;
        layoutCharacter(codePoint);
    }
    return false;
}

// Applies a tag; false leaves its "<" to be drawn as a character.
bool TextDraw::applyTag(const TextTag& tag)
{
    const auto& g = tag.groups;
    auto number = [](const std::optional<std::u16string_view>& group) { return TextTagScanner::toFloat(*group); };
    switch (tag.letter) {
    case u'#': {
        // A pending strike line is drawn with the current brushes and edge, so it is flushed
        // before they change. The font, size and position tags do the same.
        flushStrike();
        auto fill = g[0] ? parseColor(*g[0]) : std::nullopt;
        auto edgeValue = g[1] ? parseColor(*g[1]) : std::nullopt;
        // A colour that is missing or cannot be resolved returns to the parameter's colour, not to
        // the one in use before the tag.
        fillColor = fill.value_or(p.fillColor);
        edgeColor = edgeValue.value_or(p.edgeColor);
        makeBrushes();
        return true;
    }
    case u'@':
        flushStrike();
        fontName = g[0] && !g[0]->empty() ? std::u16string(*g[0]) : p.font;
        bold = p.bold;
        italic = p.italic;
        strikethrough = false;
        // A font tag keeps the current size and edge but returns bold and italic to the parameters
        // and switches strikethrough off.
        applyStyle(size, edge);
        raiseLineToFace();
        return true;
    // All numbers are parsed before any state changes, because a refused tag is drawn as text and
    // must leave the style as it was.
    case u's': {
        float newSize = p.size;
        if (g[0]) {
            std::u16string_view text = *g[0];
            char16_t sign = text[0];
            auto value = TextTagScanner::toFloat(sign == u'*' ? text.substr(1) : text);
            if (!value)
                return false;
            // From size 40, "*1.5" gives 60, "+10" gives 50, "-10" gives 30 and "20" gives 20. The
            // converted value keeps its sign, so both signs can be added.
            newSize = sign == u'*' ? size * *value : (sign == u'+' || sign == u'-') ? size + *value : *value;
        }
        newSize = std::clamp(newSize, 1.0f, 1000.0f);
        // Without an edge field the width returns to the default for the parameter size, not for
        // the new size. A given width is capped at the new size.
        float newEdge = p.edgeRatio * p.size;
        if (g[3]) {
            auto value = number(g[3]);
            if (!value)
                return false;
            newEdge = std::min(*value, newSize);
        }
        flushStrike();
        if (g[1] && !g[1]->empty())
            fontName = std::u16string(*g[1]);
        // A style field replaces all three flags, so an empty one turns them off; leaving it out
        // restores the parameters' bold and italic.
        if (g[2]) {
            bold = g[2]->find(u'B') != std::u16string_view::npos;
            italic = g[2]->find(u'I') != std::u16string_view::npos;
            strikethrough = g[2]->find(u'S') != std::u16string_view::npos;
        } else {
            bold = p.bold;
            italic = p.italic;
            strikethrough = false;
        }
        applyStyle(newSize, newEdge);
        raiseLineToFace();
        return true;
    }
    case u'p': {
        if (!g[0] || !g[1])
            return false;
        // Starts from the current pen, so an omitted third value keeps penZ. With penX 100, "+10"
        // gives 110 and "10" gives 10. In horizontal text penY carries on into later lines, while
        // beginLine sets penX anew.
        float values[3] = {penX, penY, penZ};
        for (int i = 0; i < 3; ++i) {
            if (!g[i])
                continue;
            auto value = number(g[i]);
            if (!value)
                return false;
            char16_t sign = (*g[i])[0];
            values[i] = (sign == u'+' || sign == u'-') ? values[i] + *value : *value;
        }
        flushStrike();
        penX = values[0];
        penY = values[1];
        penZ = values[2];
        return true;
    }
    case u'r': {
        double speed = p.displaySpeed;
        if (g[0]) {
            auto value = TextTagScanner::toDouble(*g[0]);
            if (!value)
                return false;
            speed = *value;
        }
        // A speed of 0 removes the delay for the characters that follow; a tag without a number
        // returns to the parameter's speed.
        secondsPerCharacter = speed > 0.0 ? 1.0 / speed : 0.0;
        return true;
    }
    case u'w':
    case u'c': {
        if (g[0]) {
            std::u16string_view text = *g[0];
            bool perCharacterWait = text[0] == u'*';
            auto value = TextTagScanner::toDouble(perCharacterWait ? text.substr(1) : text);
            if (!value)
                return false;
            // A "*" value is a wait per character since the last reset: "*0.1" after 20 characters
            // adds 2 seconds. A plain wait leaves the count running.
            nextTime += perCharacterWait ? *value * sinceClear : *value;
            if (perCharacterWait || tag.letter == u'c')
                sinceClear = 0;
        } else {
            sinceClear = 0;
        }
        // Characters before a clear whose time has come are not painted. Since firstVisible is
        // kept from the measuring pass, the drawing pass knows this before it reaches the clear.
        if (tag.letter == u'c' && p.currentTime >= nextTime)
            firstVisible = characterIndex;
        return true;
    }
    default:
        return false;
    }
}

// The rest of a clear: the line ends and a new one starts where the text started.
void TextDraw::clearText()
{
    flushStrike();
    // The line is closed without advanceLine, so the pen does not move on by a line. It still gets
    // its own record, which keeps lineIndex in step between the passes.
    endLine();
    if (p.vertical)
        penX = measured ? width : 0.0f;
    else
        penY = 0.0f;
    rowY = 0.0f;
    beginLine();
    // A newline directly after the tag is swallowed; otherwise the cleared text would begin with
    // an empty line.
    if (position < p.text.size() && p.text[position] == u'\n')
        ++position;
}

// Widens the margins so that ink, edge and shadow beyond the text extent still fit the image. It
// runs only while measuring, and later glyphs can only enlarge a margin.
void TextDraw::measureGlyph()
{
    if (measured)
        return;
    if (!p.vertical) {
        // Ink that would start before 0 pushes the line along: a left bearing of -3 at penX 0
        // moves the pen and line.offset by 3. beginLine repeats the offset when drawing.
        if (glyph.leftBearing + penX < 0.0f) {
            float shift = -(glyph.leftBearing + penX);
            line.offset += shift;
            penX += shift;
        }
        marginLeft = std::max(marginLeft, inner1 - glyph.leftBearing - penX);
        marginRight = std::max(marginRight, inner2 - glyph.rightBearing);
        marginTop = std::max(marginTop, inner1 - glyph.topBearing - penY);
        marginBottom = std::max(marginBottom, inner2 - glyph.bottomBearing);
    } else {
        if (glyph.topBearing + penY < 0.0f) {
            float shift = -(glyph.topBearing + penY);
            line.offset += shift;
            penY += shift;
        }
        marginTop = std::max(marginTop, inner1 - glyph.topBearing - penY);
        marginBottom = std::max(marginBottom, inner2 - glyph.bottomBearing);
        marginRight = std::max(marginRight, inner2 + penX - glyph.rightBearing);
        marginLeft = std::max(marginLeft, inner1 - glyph.leftBearing);
    }
}

// Places one character, reserves its atlas cell, paints it if it is due and advances pen and
// clock. The cell and pen move on for hidden characters too, so positions do not depend on
// currentTime.
void TextDraw::layoutCharacter(char32_t codePoint)
{
    // Letter spacing goes between characters, so the first of a line gets none.
    if (lineCharacters > 0) {
        if (p.vertical)
            penY += p.letterSpacing;
        else
            penX += p.letterSpacing;
    }
    if (p.vertical)
        glyph.setGlyphVertical(face, codePoint, line.baseline);
    else
        glyph.setGlyph(face, codePoint, line.baseline);
    measureGlyph();

    float across = p.vertical ? face.lineAdvance : glyph.advanceX;
    float along = p.vertical ? glyph.advanceY : face.lineAdvance;
    cellX = static_cast<int>(std::ceil(rowX));
    cellY = static_cast<int>(std::ceil(rowY));
    // A cell holds the advance plus overhang, edge and shadow padding, rounded up to whole pixels
    // so that neighbours do not overlap.
    cellWidth = static_cast<int>(std::ceil(glyph.leftOverhang + glyph.rightOverhang + inner1 + inner2 + across));
    cellHeight = static_cast<int>(std::ceil(glyph.topOverhang + glyph.bottomOverhang + inner1 + inner2 + along));
    rowX += static_cast<float>(cellWidth);
    rowHeight = std::max(rowHeight, static_cast<float>(cellHeight));

    if (characterIndex >= firstVisible && nextTime <= p.currentTime && target) {
        float x, y;
        if (perCharacter) {
            // c and d lead from the cell's corner to the drawing origin. The baseline terms cancel
            // the shift that aligns a smaller font with its line, because a cell fits just its own
            // character.
            float c = glyph.leftOverhang + inner1;
            float d = glyph.topOverhang + inner2;
            if (p.vertical)
                c += face.baseline - line.baseline + line.height;
            else
                d += face.baseline - line.baseline;
            // The centre is the cell's middle once the cell is laid over the text: with penX 100,
            // cellWidth 50 and c 5, it is 25 + 100 - 5 = 120.
            records.push_back({characterIndex, static_cast<float>(nextTime), cellX, cellY, cellWidth, cellHeight,
                static_cast<float>(cellWidth) / 2.0f + penX - c, static_cast<float>(cellHeight) / 2.0f + penY - d,
                penZ});
            x = c + static_cast<float>(cellX);
            y = d + static_cast<float>(cellY);
        } else {
            x = marginLeft + penX;
            y = marginTop + penY;
        }
        drawGlyph(x, y);
    }

    if (p.vertical) {
        penY += glyph.advanceY;
        height = std::max(height, penY);
        width = std::max(width, line.height - penX);
    } else {
        penX += glyph.advanceX;
        width = std::max(width, penX);
        height = std::max(height, penY + line.height);
    }
    // The clock moves after the character is placed, so the first one appears at time 0 if no wait
    // precedes it.
    nextTime += secondsPerCharacter;
    ++sinceClear;
    ++characterIndex;
    ++lineCharacters;
}

void TextDraw::drawGlyph(float x, float y)
{
    float gx = x + glyph.originOffsetX;
    float gy = y + glyph.originOffsetY;
    // Colour glyphs (emoji) draw in their own colours, without edge, shadow or strike line;
    // one whose colours cannot be drawn falls back to its outline.
    if (glyph.face->isColorGlyph(glyph.glyph) && drawColorGlyph(gx, gy))
        return;
    auto shape = GlyphShapeCache::get(glyph.face, glyph.glyph, glyph.scale, edge, p.roundEdges);
    // A glyph without an outline, such as a space, paints nothing and adds no strike segment; the
    // next struck glyph stretches the line across the gap.
    if (shape->fill().isEmpty())
        return;
    // Decorations first (stroke under fill), each from the glyph's cached masks.
    int px = 0, py = 0;
    if (shadowOffset > 0.0f) {
        // masks() also sets px and py, so each pair of fills has to follow its own call.
        const GlyphMasks& shadow = shape->masks(gx + shadowOffset, gy + shadowOffset, px, py);
        target->fillMask(shadow.stroke, px, py, edgeBrush.color);
        target->fillMask(shadow.fill, px, py, edgeBrush.color);
    }
    const GlyphMasks& masks = shape->masks(gx, gy, px, py);
    // With a shadow, the stroke takes the fill colour and thickens the glyph, since the edge
    // colour already went into the shadow.
    target->fillMask(masks.stroke, px, py, shadowOffset > 0.0f ? fillBrush.color : edgeBrush.color);
    target->fillMask(masks.fill, px, py, fillBrush.color);

    if (face.strikeThickness > 0.0f && !perCharacter) {
        if (p.vertical)
            addStrike(x - line.height / 2.0f, y, y + glyph.advanceY);
        else
            addStrike(gy - face.strikePosition, gx, gx + glyph.advanceX);
    }
}

// Draws the colour layers and then the picture, if there are any. False means that neither was
// there, and drawGlyph goes on with the plain outline.
bool TextDraw::drawColorGlyph(float gx, float gy)
{
    auto shape = GlyphShapeCache::get(glyph.face, glyph.glyph, glyph.scale, 0.0f, false);
    const ColorGlyph& color = shape->color();
    int px = 0, py = 0;
    for (const ColorGlyph::Layer& layer : color.layers) {
        const GlyphMasks& masks = layer.shape->masks(gx, gy, px, py);
        target->fillMask(masks.fill, px, py, layer.foreground ? fillBrush.color : layer.color);
    }
    const Platform::ColorPicture* picture = color.picture ? &*color.picture : nullptr;
    // Declared outside the block below because picture may point into it until the drawing is
    // done.
    std::optional<Platform::ColorPicture> inTextColor;
    if (picture && picture->followsText) {
        // A picture that follows the text colour is made again with the current fill; if that
        // gives none, the stored picture is not used either.
        inTextColor = glyph.face->colorPicture(glyph.glyph, shape->pixelsPerEm(), fillBrush.color);
        picture = inTextColor ? &*inTextColor : nullptr;
    }
    if (picture) {
        const Platform::DrawRect& box = picture->box;
        target->drawCanvas(picture->image, {gx + box.left, gy + box.top, gx + box.right, gy + box.bottom}, 1.0f, true);
    }
    return !color.layers.empty() || picture;
}

// Collects neighbouring segments into one line, so that edges and translucent colours do not
// overlap at every character. A change of position or thickness draws the old line first.
void TextDraw::addStrike(float linePosition, float start, float end)
{
    if (strike.pending && (strike.position != linePosition || strike.thickness != face.strikeThickness))
        flushStrike();
    if (!strike.pending) {
        strike = {linePosition, face.strikeThickness, start, end, true};
        return;
    }
    strike.start = std::min(strike.start, start);
    strike.end = std::max(strike.end, end);
}

void TextDraw::flushStrike()
{
    if (!target || !strike.pending)
        return;
    strike.pending = false;
    // Both ends are pulled in by half the edge: a run from 10 to 110 with edge 4 is drawn from 12
    // to 108.
    float start = strike.start + edge / 2.0f;
    float end = strike.end - edge / 2.0f;
    Platform::DrawPoint from, to;
    if (p.vertical) {
        from = {strike.position, start};
        to = {strike.position, end};
    } else {
        // A horizontal position is the line's upper side and is moved to its middle; a vertical
        // one is already the middle.
        float y = strike.position + strike.thickness / 2.0f;
        from = {start, y};
        to = {end, y};
    }
    const Platform::StrokeStyle* style = p.roundEdges ? &Platform::StrokeStyle::round() : nullptr;
    // Painted from back to front: shadow, edge, then fill.
    if (shadowOffset > 0.0f)
        target->drawLine({from.x + shadowOffset, from.y + shadowOffset}, {to.x + shadowOffset, to.y + shadowOffset},
            edgeBrush, edge + strike.thickness, style);
    if (edge > 0.0f)
        target->drawLine(from, to, edgeBrush, edge + strike.thickness, style);
    target->drawLine(from, to, fillBrush, strike.thickness, style);
}

} // namespace Media
