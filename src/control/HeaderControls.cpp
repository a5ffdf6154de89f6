/*
 * Draws a title strip with an optional second text, and a text field that can show a cross at its
 * right end. In the field, entering decides whether the cross shows, moving records whether the
 * pointer is over it, and a press runs the callback only if it is. The two flags carry this state
 * between the mouse handlers and draw().
 */
#include "control/HeaderControls.h"

#include "control/ControlDraw.h"
#include "control/IconShapes.h"
#include "system/StyleMetrics.h"
#include "window/StyleBrushTable.h"

namespace Control {

using Window::StyleBrushTable;

// A style height of zero or less falls back to 22.
TitleHeaderControl::TitleHeaderControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h), format(&styleFont(Resource::ResourceService::kFontControlSmall)),
      headerHeight(Setting::titleHeaderHeight > 0 ? Setting::titleHeaderHeight : 22)
{
}

int32_t TitleHeaderControl::fitPane(bool floating)
{
    visible = !floating;
    return floating ? 0 : headerHeight;
}

void TitleHeaderControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    fillRectangle(0, 0, w, headerHeight, brush(StyleBrushTable::kTitleHeader));
    fillRectangle(0, headerHeight, w, h, brush(StyleBrushTable::kBackground));
    MeasuredText t(*format, title ? title() : std::u16string());
    t.draw(*this, 3, (headerHeight - t.height) / 2 + 1, brush(StyleBrushTable::kText));
    // The title starts at 3, so the offset of 9 leaves a gap of 6: a title 40 wide ends at 43 and
    // this text starts at 49.
    if (!secondText.empty()) {
        MeasuredText s(*format, secondText);
        s.draw(*this, t.width + 9, (headerHeight - s.height) / 2 + 1, brush(StyleBrushTable::kText));
    }
}

TextClearButtonControl::TextClearButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w,
    int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h), format(&styleFont(Resource::ResourceService::kFontControl))
{
}

void TextClearButtonControl::onMouseEnter()
{
    // Without onClear the mark is not turned on; with it, a missing filter counts as consent.
    if (onClear)
        markShown = !clearFilter || clearFilter(*this);
    draw();
}

void TextClearButtonControl::onMouseLeave()
{
    if (onClear) {
        markShown = false;
        markHovered = false;
    }
    draw();
}

void TextClearButtonControl::onMouseMove(int32_t x, int32_t)
{
    if (!markShown)
        return;
    // In a field 200 wide and 20 high this zone starts at 182, two pixels before the cross that
    // draw() puts at 184.
    const bool over = x >= fullRect.width - fullRect.height + 2;
    if (over != markHovered) {
        markHovered = over;
        draw();
    }
}

void TextClearButtonControl::onLButtonDown(int32_t, int32_t)
{
    if (!markHovered)
        return;
    // Both flags drop before the call and the function is copied, so the callback may redraw the
    // field or replace onClear while it runs.
    markShown = false;
    markHovered = false;
    if (auto f = onClear)
        f(*this);
}

void TextClearButtonControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    if (backgroundOf)
        fillRectangle(0, 0, w, h, backgroundOf());
    MeasuredText t(*format, text);
    t.draw(*this, 0, (h - t.height) / 2, brush(StyleBrushTable::kText));
    if (markShown) {
        const int32_t left = w - h + 4;
        fillRectangle(left, 2, w, h - 2, brush(markHovered ? StyleBrushTable::kButtonBodyHover : StyleBrushTable::kButtonBody));
        fillAndDrawShape(IconShapes::kCross, static_cast<float>(left), 2.0f, static_cast<float>(h - 4),
            static_cast<float>(h - 4), brush(StyleBrushTable::kText));
        drawRectangle(left, 2, w, h - 2, brush(StyleBrushTable::kBorder), 1);
    }
}

} // namespace Control
