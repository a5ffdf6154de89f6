#pragma once
// The editor's text laid out for drawing and for caret work: where an index lies, which
// index lies under a point, and the boxes of a range. Line widths up to an index are
// measured when first asked and kept, so a long text costs only what the caret touches.
// Each line is laid out on its own and kept while its text stays, so a keystroke in a long
// text lays out only its line, and only the lines in view are drawn.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw/DrawTypes.h"
#include "resource/TextFormat.h"
#include "resource/TextLayout.h"

namespace Control {

class EditTextLayout {
public:
    struct Box {
        float left = 0, top = 0, height = 0;
    };
    struct Hit {
        int32_t index = 0;     // the character hit (or the line end past it)
        int32_t next = 0;      // the index after that character
        bool trailing = false; // the point lies on its trailing half
        bool beyondLine = false;
        int32_t line = 0;
    };

    void reset(const Resource::TextFormat& format, const std::u16string& text);

    float width() const { return textWidth; }
    float height() const { return textHeight; }
    float lineHeight() const { return lh; }
    int32_t lineCount() const { return static_cast<int32_t>(lineStarts.size()); }
    int32_t lineOf(int32_t index) const;

    Box caretBox(int32_t index) const;
    Hit hitPoint(float x, float y) const;
    std::vector<Platform::DrawRect> rangeBoxes(int32_t first, int32_t last) const;
    // Draws with the layout's top-left corner at (x, y) of the painter: the lines that reach
    // into [top, bottom) of the layout's own coordinates.
    void draw(Platform::Painter& painter, float x, float y, const Platform::Brush& brush, float top = 0.0f,
        float bottom = 1e30f) const;

private:
    struct Line {
        std::u16string text;
        std::unique_ptr<Resource::TextLayout> layout;
        float width = 0;
    };

    int32_t lineEnd(int32_t line) const;
    float prefix(int32_t line, int32_t index) const;

    const Resource::TextFormat* format = nullptr;
    std::u16string text;
    std::vector<int32_t> lineStarts;
    std::vector<std::unique_ptr<Line>> lines;
    mutable std::vector<std::unordered_map<int32_t, float>> widths;
    float textWidth = 0, textHeight = 0, lh = 0;
};

} // namespace Control
