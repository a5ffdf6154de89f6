/*
 * Draws a centred caption and, when a glyph is set, a square at the right end that is a mouse
 * object of its own. That inner object tracks hover and press but paints nothing itself: it asks
 * the button to redraw, and the button reads the state back from it.
 */
#include "control/TextIconButtonControl.h"

#include <algorithm>

#include "control/ControlDraw.h"
#include "window/StyleBrushTable.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushTable;

class TextIconButtonControl::IconControl : public Window::WindowMouse {
public:
    // The base gets the address of area, so resize() moves the part by rewriting that rectangle in
    // place.
    explicit IconControl(TextIconButtonControl& owner) : WindowMouse(owner.window, &area, owner.depth + 1), owner(owner) {}
    void onLButtonDown(int32_t, int32_t) override
    {
        // A copy is called, so the action may replace glyphAction while it runs.
        if (Action a = owner.glyphAction)
            a(owner);
    }
    void onMouseHover() override
    {
        if (!owner.glyphToolTip.empty())
            Window::ToolTips::showAtCursor(owner.glyphToolTip, -1);
    }
    void onMouseEnter() override { owner.draw(); }
    void onMouseLeave() override { owner.draw(); }
    void onRelease() override { owner.draw(); }

    Window::Rect area;
    TextIconButtonControl& owner;
};

TextIconButtonControl::TextIconButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w,
    int32_t h)
    : ButtonControl(parent, x, y, w, h), format(&styleFont(Resource::ResourceService::kFontControl)),
      icon(std::make_unique<IconControl>(*this))
{
    resize();
}

// Defined here because the unique_ptr needs the complete IconControl to delete it.
TextIconButtonControl::~TextIconButtonControl() = default;

Window::WindowMouse& TextIconButtonControl::glyphPart() { return *icon; }

void TextIconButtonControl::resize()
{
    if (!icon)
        return;
    const Window::Rect& v = visibleRect;
    icon->visible = glyph != nullptr;
    // The square's side is the visible height: a visible rectangle at x = 10, 100 wide and 24
    // high, puts it at x = 86.
    icon->area = {v.x + v.width - v.height, v.y, v.height, v.height};
}

void TextIconButtonControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    // The glyph is a plain public field, so the part's visibility is brought up to date at each
    // drawing.
    resize();
    const int32_t w = fullRect.width, h = fullRect.height;
    fillRectangle(0, 0, w, h, bodyBrush());
    MeasuredText t(*format, caption);
    t.draw(*this, std::max((w - t.width) / 2, 3), std::max((h - t.height) / 2, 3), captionBrush());
    if (glyph) {
        const int32_t left = w - h;
        if (icon->hovered) {
            const size_t b = !icon->enabled ? StyleBrushTable::kButtonBodyDisable
                : icon->pressed             ? StyleBrushTable::kButtonBodyPress
                                            : StyleBrushTable::kButtonBodyHover;
            fillRectangle(left, 0, w, h, brush(b));
        }
        Platform::Brush paint = captionBrush();
        // Away from the pointer the glyph shows at 70% of its opacity; paint is a copy, so the
        // caption's brush keeps its own colour.
        if (!icon->hovered)
            paint.color.a *= 0.7f;
        fillAndDrawShape(*glyph, static_cast<float>(left + 3), 3.0f, static_cast<float>(h - 6),
            static_cast<float>(h - 6), paint);
    }
    drawFrame();
}

} // namespace Control
