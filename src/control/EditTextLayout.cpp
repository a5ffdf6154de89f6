/*
 * Lays out the editor's text line by line and converts between text indexes and positions in
 * pixels. reset splits the text at each "\n" and must run before the other methods, which read the
 * line starts, layouts and line height it leaves. Caret boxes, hit tests and selection boxes all
 * measure through prefix, so they agree with each other, while draw paints the stored line
 * layouts.
 */
#include "control/EditTextLayout.h"

#include <algorithm>
#include <cmath>

namespace Control {
namespace {

// The second half of a surrogate pair, an index at which hitPoint must not stop.
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

void EditTextLayout::reset(const Resource::TextFormat& f, const std::u16string& t)
{
    // Formats are compared by address; a different one drops every layout, since those were made
    // with the old one.
    if (format != &f)
        lines.clear();
    format = &f;
    text = t;
    lineStarts.assign(1, 0);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n')
            lineStarts.push_back(static_cast<int32_t>(i + 1));
    // The cached widths are keyed by text index, which an edit shifts, so they go even for lines
    // whose layout is kept.
    widths.assign(lineStarts.size(), {});
    const size_t count = lineStarts.size();
    auto lineText = [&](size_t k) {
        const size_t start = static_cast<size_t>(lineStarts[k]);
        const size_t end = k + 1 < count ? static_cast<size_t>(lineStarts[k + 1]) - 1 : text.size();
        return std::u16string_view(text).substr(start, end - start);
    };
    // The lines before and after the edit keep their layouts.
    size_t head = 0;
    while (head < count && head < lines.size() && lines[head]->text == lineText(head))
        ++head;
    // The bounds keep the tail clear of the head, so no layout is moved twice: from "a\na" to "a",
    // the head takes the one line and the tail stays 0.
    size_t tail = 0;
    while (tail < count - head && tail < lines.size() - head
        && lines[lines.size() - 1 - tail]->text == lineText(count - 1 - tail))
        ++tail;
    std::vector<std::unique_ptr<Line>> next(count);
    for (size_t k = 0; k < head; ++k)
        next[k] = std::move(lines[k]);
    for (size_t k = 0; k < tail; ++k)
        next[count - 1 - k] = std::move(lines[lines.size() - 1 - k]);
    for (size_t k = head; k < count - tail; ++k) {
        auto line = std::make_unique<Line>();
        line->text = lineText(k);
        // The space only stands in for an empty line: the width is set to 0 and draw skips it.
        line->layout = std::make_unique<Resource::TextLayout>(f,
            line->text.empty() ? std::u16string_view(u" ", 0) : std::u16string_view(line->text));
        line->width = line->text.empty() ? 0.0f : line->layout->getMetrics().widthIncludingTrailingWhitespace;
        next[k] = std::move(line);
    }
    lines = std::move(next);
    lh = f.getHeight();
    textWidth = 0.0f;
    for (const auto& line : lines)
        textWidth = std::max(textWidth, line->width);
    textHeight = lh * static_cast<float>(lineStarts.size());
}

int32_t EditTextLayout::lineEnd(int32_t line) const
{
    return line + 1 < lineCount() ? lineStarts[static_cast<size_t>(line + 1)] - 1 : static_cast<int32_t>(text.size());
}

int32_t EditTextLayout::lineOf(int32_t index) const
{
    auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), index);
    return static_cast<int32_t>(it - lineStarts.begin()) - 1;
}

float EditTextLayout::prefix(int32_t line, int32_t index) const
{
    const int32_t start = lineStarts[static_cast<size_t>(line)];
    if (index <= start)
        return 0.0f;
    // Each index is measured from the line start once, trailing spaces included, then served from
    // here until the next reset.
    auto& cache = widths[static_cast<size_t>(line)];
    auto it = cache.find(index);
    if (it != cache.end())
        return it->second;
    const std::u16string_view part(text.data() + start, static_cast<size_t>(index - start));
    const float w = Resource::TextLayout(*format, part).getMetrics().widthIncludingTrailingWhitespace;
    cache.emplace(index, w);
    return w;
}

EditTextLayout::Box EditTextLayout::caretBox(int32_t index) const
{
    index = std::clamp(index, 0, static_cast<int32_t>(text.size()));
    const int32_t line = lineOf(index);
    return {prefix(line, index), lh * static_cast<float>(line), lh};
}

EditTextLayout::Hit EditTextLayout::hitPoint(float x, float y) const
{
    Hit hit;
    // A point above or below the text takes the first or last line.
    hit.line = std::clamp(static_cast<int32_t>(std::floor(y / std::max(lh, 1.0f))), 0, lineCount() - 1);
    const int32_t start = lineStarts[static_cast<size_t>(hit.line)], end = lineEnd(hit.line);
    if (x >= prefix(hit.line, end)) {
        hit.index = hit.next = end;
        hit.beyondLine = true;
        return hit;
    }
    // The last index whose line width up to it is at most x.
    int32_t lo = start, hi = end;
    while (hi - lo > 1) {
        int32_t mid = lo + (hi - lo) / 2;
        // Stepping back keeps a pair whole. If that lands on lo, mid moves to the character after
        // lo instead, so the search still advances; reaching hi ends it.
        if (isLow(text[static_cast<size_t>(mid)]))
            --mid;
        if (mid <= lo)
            mid = lo + 1 + (isLow(text[static_cast<size_t>(lo + 1)]) ? 1 : 0);
        if (mid >= hi)
            break;
        if (prefix(hit.line, mid) <= x)
            lo = mid;
        else
            hi = mid;
    }
    hit.index = lo;
    hit.next = std::min(lo + (lo + 1 < end && isLow(text[static_cast<size_t>(lo + 1)]) ? 2 : 1), end);
    // For a character from 10 to 20 pixels, x = 15 is trailing and 14 is not.
    hit.trailing = x >= (prefix(hit.line, lo) + prefix(hit.line, hit.next)) / 2.0f;
    return hit;
}

std::vector<Platform::DrawRect> EditTextLayout::rangeBoxes(int32_t first, int32_t last) const
{
    std::vector<Platform::DrawRect> boxes;
    const int32_t n = static_cast<int32_t>(text.size());
    first = std::clamp(first, 0, n);
    last = std::clamp(last, first, n);
    for (int32_t line = lineOf(first); line < lineCount() && lineStarts[static_cast<size_t>(line)] <= last; ++line) {
        const int32_t a = std::max(first, lineStarts[static_cast<size_t>(line)]), b = std::min(last, lineEnd(line));
        float left = prefix(line, a), right = prefix(line, b);
        // A selected line break shows as a little room at the line end.
        if (last > lineEnd(line))
            right += lh / 4.0f;
        // A line that merely starts at last has no width here and gets no box, while an empty line
        // with its break selected does.
        if (right > left)
            boxes.push_back({left, lh * static_cast<float>(line), right, lh * static_cast<float>(line + 1)});
    }
    return boxes;
}

void EditTextLayout::draw(Platform::Painter& painter, float x, float y, const Platform::Brush& brush, float top,
    float bottom) const
{
    if (lh <= 0.0f)
        return;
    const int32_t first = std::max(static_cast<int32_t>(std::floor(top / lh)), 0);
    const int32_t last = std::min(static_cast<int32_t>(std::ceil(bottom / lh)), lineCount());
    for (int32_t k = first; k < last; ++k) {
        const Line& line = *lines[static_cast<size_t>(k)];
        if (!line.text.empty())
            line.layout->draw(painter, x, y + lh * static_cast<float>(k), brush);
    }
}

} // namespace Control
