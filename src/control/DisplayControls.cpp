/*
 * Passive controls for arranging and showing things. The layout area shrinks its rectangle by
 * fractions, the rectangle control fills itself and then hands over to a function, and labels take
 * themselves off the mouse service while they are constructed. A label measures its text anew at
 * each draw, so new text needs no more than a redraw.
 */
#include "control/DisplayControls.h"

#include "control/ControlDraw.h"
#include "window/StyleBrushTable.h"
#include "window/WindowMouseService.h"

namespace Control {

LayoutControl::LayoutControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControl(parent, x, y, w, h)
{
}

LayoutControl::LayoutControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControl(parent, x, y, w, h)
{
}

void LayoutControl::updateLayout()
{
    // The base call comes first, because the fractions apply to the rectangle it leaves in
    // fullRect. With x 100, width 200 and fractions 0.25 and 0.75, the area runs from 150 to 250.
    WindowControl::updateLayout();
    const Window::Rect r = fullRect;
    setRect(r.x + static_cast<int32_t>(static_cast<float>(r.width) * leftFraction),
        r.y + static_cast<int32_t>(static_cast<float>(r.height) * topFraction),
        r.x + static_cast<int32_t>(static_cast<float>(r.width) * rightFraction),
        r.y + static_cast<int32_t>(static_cast<float>(r.height) * bottomFraction));
}

void RectControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    if (fill)
        fillRectangle(0, 0, fullRect.width, fullRect.height, *fill);
    // A copy, so the function may replace drawFunction while it runs. It is called with the scope
    // still open and can draw from the control's own corner.
    if (auto f = drawFunction)
        f(*this);
}

namespace {

// A label is never a mouse target.
void leaveMouseService(Window::WindowMouse& m)
{
    if (m.mouseService)
        m.mouseService->removeMouse(&m);
}

} // namespace

TextControl::TextControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h,
    std::u16string text, int32_t align)
    : WindowControlRenderTarget(parent, x, y, w, h), format(&styleFont(Resource::ResourceService::kFontControl)),
      text(std::move(text)), align(align), textBrush(&brush(Window::StyleBrushTable::kText))
{
    leaveMouseService(*this);
}

TextControl::TextControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h,
    std::u16string text, int32_t align)
    : WindowControlRenderTarget(parent, x, y, w, h), format(&styleFont(Resource::ResourceService::kFontControl)),
      text(std::move(text)), align(align), textBrush(&brush(Window::StyleBrushTable::kText))
{
    leaveMouseService(*this);
}

void TextControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    MeasuredText t(*format, text);
    const int32_t inset = frame ? 2 : 0;
    // Left and vertically centred is the starting point. kCentre changes x, kLeftEllipsis limits
    // the line to the width less 4, and a value outside the named ones moves the text to the top.
    int32_t x = inset, y = inset + (h - t.height) / 2;
    if (align == kCentre)
        x = inset + (w - t.width) / 2;
    else if (align == kLeftEllipsis)
        t.layout.setTrimming(w - 4);
    else if (align != kLeft)
        y = inset;
    if (background)
        fillRectangle(0, 0, w, h, *background);
    t.draw(*this, x, y, *textBrush);
    // The frame goes on last, so neither the ground nor a long text covers it.
    if (frame)
        drawRectangle(0, 0, w, h, *frame, 2);
}

} // namespace Control
