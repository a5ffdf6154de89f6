/*
 * Splits text into lines, shapes each into positioned glyphs, and then measures, shortens or
 * paints the result. The constructor does all the shaping; getMetrics() and draw() only read the
 * stored lines, so setTrimming() must come before them to have an effect. Glyph positions are
 * relative to the line's start, and line spacing comes from the main face alone, even where
 * fallback glyphs appear.
 */
#include "resource/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "media/GlyphShapeCache.h"

namespace Resource {
namespace {

// The largest extent a layout is given.
constexpr float kMaxExtent = 65536.0f;
// Tabs stop every four ems from the line's start, as the desktop's text layouts do.
constexpr float kTabStopEms = 4.0f;

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

} // namespace

TextLayout::TextLayout(const TextFormat& format, std::u16string_view text, size_t length)
{
    const TextFormatData& data = format.get();
    size = data.size;
    face = data.face;
    const Platform::FaceMetrics& m = face->metrics();
    float scale = size / static_cast<float>(m.unitsPerEm);
    lineHeight = static_cast<float>(m.ascent + m.descent + m.lineGap) * scale;
    baseline = static_cast<float>(m.ascent) * scale;
    // A length of 0 means the whole text, not an empty one.
    if (length > 0)
        text = text.substr(0, length);
    size_t from = 0;
    // Each line feed starts another line, even at the end: "a\r\nb\n" gives "a", "b" and an empty
    // line. Empty text still gives one line, so the height is never that of zero lines.
    for (;;) {
        size_t end = text.find(u'\n', from);
        std::u16string_view part = text.substr(from, end == std::u16string_view::npos ? std::u16string_view::npos : end - from);
        if (!part.empty() && part.back() == u'\r')
            part.remove_suffix(1);
        lines.emplace_back();
        layoutLine(part, lines.back());
        if (end == std::u16string_view::npos)
            break;
        from = end + 1;
    }
}

// Runs of characters the face has are shaped together; the others by the fallback face.
void TextLayout::layoutLine(std::u16string_view text, Line& line) const
{
    float x = 0.0f;
    size_t i = 0;
    while (i < text.size()) {
        auto faceOf = [&](size_t at, size_t& units) -> std::shared_ptr<Platform::FontFace> {
            char32_t c = text[at];
            units = 1;
            // A surrogate pair is joined into one code point so that the face is asked about the
            // real character: D83D DE00 becomes 1F600. A high surrogate that ends the text counts
            // as a single unit.
            if (isHighSurrogate(text[at]) && at + 1 < text.size()) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[at + 1] - 0xDC00);
                units = 2;
            }
            // A space stays with the main face even if that has no glyph for it, so spaces between
            // fallback words split them into separate runs.
            if (face->glyphIndex(c) != 0 || c == u' ')
                return face;
            // The opened face is kept because runs are told apart by comparing face pointers; a
            // newly opened one for each character could end the run every time.
            if (!fallback) {
                if (auto file = Platform::FontCatalog::findFaceOrFallback(Platform::FontCatalog::kFallbackFamily, 400, false))
                    fallback = Platform::FontFace::open(*file, false, false);
            }
            return fallback ? fallback : face;
        };
        if (text[i] == u'\t') {
            // A tab is room up to the next stop, not a glyph: faces draw it as a missing sign.
            const float stop = tabStop();
            // At size 16 the stops are 64 apart: x = 70 moves to 128, and x = 64 also moves to
            // 128, so a tab always takes up room.
            const float next = (std::floor(x / stop) + 1.0f) * stop;
            line.glyphs.push_back({nullptr, 0, x, next - x, 0.0f, true});
            x = next;
            ++i;
            continue;
        }
        size_t units = 0;
        auto runFace = faceOf(i, units);
        size_t end = i + units;
        while (end < text.size() && text[end] != u'\t') {
            size_t next = 0;
            if (faceOf(end, next) != runFace)
                break;
            end += next;
        }
        std::u16string_view run = text.substr(i, end - i);
        // Faces may differ in units per em, so the scale belongs to the run and is stored with
        // each glyph for drawing.
        float scale = size / static_cast<float>(runFace->metrics().unitsPerEm);
        for (const Platform::ShapedGlyph& g : runFace->shape(run, false)) {
            float advance = static_cast<float>(g.advanceX) * scale;
            // The cluster is an index into the run, not the line, and leads back to the character
            // the glyph came from. The ideographic space 0x3000 counts as a space too.
            char16_t c = run[g.cluster];
            line.glyphs.push_back({runFace, g.glyph, x + static_cast<float>(g.offsetX) * scale, advance, scale,
                c == u' ' || c == 0x3000});
            x += advance;
        }
        i = end;
    }
    line.width = x;
}

// The floor of 1 keeps layoutLine() from dividing by zero at size 0.
float TextLayout::tabStop() const { return std::max(size * kTabStopEms, 1.0f); }

uint32_t TextLayout::getSize(const TextFormat& format, std::u16string_view text)
{
    // Rounded up so that the widest line fits: 25.2 gives 26. Each call lays out the whole text
    // anew.
    return static_cast<uint32_t>(std::ceil(TextLayout(format, text).getMetrics().widthIncludingTrailingWhitespace));
}

TextMetrics TextLayout::getMetrics() const
{
    TextMetrics m;
    for (const Line& line : lines) {
        float trimmed = line.width;
        // Walks back over the trailing spaces and tabs to where the first of them starts. Advances
        // 10, 10 and a space of 5 give a width of 20, and 25 with the space; a line of spaces
        // alone starts its trimmed width at its first glyph.
        for (auto g = line.glyphs.rbegin(); g != line.glyphs.rend() && g->space; ++g)
            trimmed = g->x;
        m.width = std::max(m.width, trimmed);
        m.widthIncludingTrailingWhitespace = std::max(m.widthIncludingTrailingWhitespace, line.width);
    }
    m.lineCount = static_cast<uint32_t>(lines.size());
    m.height = lineHeight * static_cast<float>(lines.size());
    m.width = std::min(m.width, kMaxExtent);
    return m;
}

void TextLayout::setTrimming(int maxWidth, const std::u16string& sign)
{
    float limit = static_cast<float>(std::max(maxWidth, 0));
    for (Line& line : lines) {
        if (line.width <= limit)
            continue;
        Line ellipsis;
        layoutLine(sign, ellipsis);
        // Glyphs go from the end until the sign fits: six of advance 20 with a sign of 10 and a
        // limit of 100 leave four, and the line becomes 90 wide. If the sign alone is too wide, it
        // is still placed, by itself.
        while (!line.glyphs.empty() && line.glyphs.back().x + line.glyphs.back().advance + ellipsis.width > limit)
            line.glyphs.pop_back();
        float x = line.glyphs.empty() ? 0.0f : line.glyphs.back().x + line.glyphs.back().advance;
        // Taken by copy, since the sign was laid out from 0 and each glyph is shifted to the cut.
        for (Glyph g : ellipsis.glyphs) {
            g.x += x;
            line.glyphs.push_back(g);
        }
        line.width = x + ellipsis.width;
    }
}

void TextLayout::draw(Platform::Painter& painter, float x, float y, const Platform::Brush& brush) const
{
    float top = y;
    for (const Line& line : lines) {
        for (const Glyph& g : line.glyphs) {
            // Tabs carry no face; they only take up room.
            if (!g.face)
                continue;
            auto shape = Media::GlyphShapeCache::get(g.face, g.glyph, g.scale, 0.0f, false);
            // A plain colour can be painted through the glyph's masks at whole pixel positions;
            // other brushes need the outline itself, filled at the exact position.
            if (brush.kind == Platform::Brush::Kind::Solid) {
                int px = 0, py = 0;
                const Media::GlyphMasks& masks = shape->masks(x + g.x, top + baseline, px, py);
                painter.fillMask(masks.fill, px, py, brush.color);
            } else {
                painter.fillPath(shape->fill(), brush, x + g.x, top + baseline);
            }
        }
        top += lineHeight;
    }
}

} // namespace Resource
