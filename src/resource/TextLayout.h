#pragma once
// A text laid out in one format for measuring and drawing: lines at each "\n", no word
// wrapping, tabs as room to the next stop, characters the format's face lacks taken from the
// fallback family, and optional character trimming with the ellipsis sign.
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/DrawTypes.h"
#include "platform/draw/FontFace.h"
#include "platform/draw/Painter.h"
#include "resource/TextFormat.h"

namespace Resource {

struct TextMetrics {
    float width = 0.0f;                          // the widest line without trailing spaces
    float widthIncludingTrailingWhitespace = 0.0f;
    float height = 0.0f;
    uint32_t lineCount = 0;
};

class TextLayout {
public:
    // length 0: the whole text.
    TextLayout(const TextFormat& format, std::u16string_view text, size_t length = 0);

    // The width of the text in the format, rounded up.
    static uint32_t getSize(const TextFormat& format, std::u16string_view text);

    TextMetrics getMetrics() const;
    // Cuts lines wider than the width at a character and ends them with the sign.
    void setTrimming(int maxWidth, const std::u16string& sign = TextFormat::getTrimmingSign());
    // Draws with the top-left corner of the layout at (x, y).
    void draw(Platform::Painter& painter, float x, float y, const Platform::Brush& brush) const;

private:
    struct Glyph {
        std::shared_ptr<Platform::FontFace> face; // none: room without a glyph (a tab)
        uint32_t glyph;
        float x, advance;
        float scale;
        bool space;
    };
    struct Line {
        std::vector<Glyph> glyphs;
        float width = 0.0f;
    };

    void layoutLine(std::u16string_view text, Line& line) const;
    float tabStop() const;

    float size;
    float lineHeight;
    float baseline;
    std::shared_ptr<Platform::FontFace> face;
    mutable std::shared_ptr<Platform::FontFace> fallback;
    std::vector<Line> lines;
};

} // namespace Resource
