/*
 * Toggle buttons built on the press action of ButtonControl. The state flips inside the action
 * that setOnChange installs, while draw paints the ground and frame and leaves the inside to
 * drawContent, which the variants replace. The base press draws before it runs the action, so the
 * new state shows with the next draw, such as the one on release.
 */
#include "control/CheckButtonControl.h"

#include <algorithm>

#include "control/ControlDraw.h"
#include "window/StyleBrushTable.h"

namespace Control {

using Window::StyleBrushTable;

CheckButtonControl::CheckButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h,
    bool framed)
    : ButtonControl(parent, x, y, w, h), framed(framed)
{
}

CheckButtonControl::CheckButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h,
    bool framed)
    : ButtonControl(parent, x, y, w, h), framed(framed)
{
}

// The flip is part of this action: a button whose action is set some other way does not toggle,
// while an empty change function still leaves a working toggle.
void CheckButtonControl::setOnChange(Action change)
{
    action = [change = std::move(change)](ButtonControl& b) {
        auto& self = static_cast<CheckButtonControl&>(b);
        self.checked = !self.checked;
        if (change)
            change(self);
    };
}

void CheckButtonControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    // Hover and press win over backgroundOf. An unframed button at rest shows its checked state
    // through the content alone.
    if (hovered || pressed || (framed && checked))
        fillRectangle(0, 0, w, h, bodyBrush());
    else if (backgroundOf)
        fillRectangle(0, 0, w, h, backgroundOf());
    else
        fillRectangle(0, 0, w, h, brush(StyleBrushTable::kGrouping));
    drawContent();
    if (framed)
        drawFrame();
}

void CheckButtonControl::drawContent()
{
    if (!checked)
        return;
    const float s = static_cast<float>(std::min(fullRect.width, fullRect.height));
    const Platform::DrawPoint mark[3] = {{0.2f * s, 0.5f * s}, {0.4f * s, 0.75f * s}, {0.8f * s, 0.25f * s}};
    const Platform::Brush& text = brush(StyleBrushTable::kText);
    Platform::Painter* p = target();
    // The painter is used directly here, so the control's origin is added by hand.
    const float ox = static_cast<float>(originX), oy = static_cast<float>(originY);
    for (int i = 0; i < 2; ++i)
        p->drawLine({mark[i].x + ox, mark[i].y + oy}, {mark[i + 1].x + ox, mark[i + 1].y + oy}, text, s * 0.11f,
            &Platform::StrokeStyle::round());
}

void CheckBitmapButtonControl::drawContent()
{
    if (const Platform::Canvas* b = checked ? checkedBitmap : uncheckedBitmap)
        drawBitmap(*b, 0, 0, fullRect.width, fullRect.height, 1.0f);
}

CheckTextButtonControl::CheckTextButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w,
    int32_t h)
    : CheckButtonControl(parent, x, y, w, h), format(&styleFont(Resource::ResourceService::kFontControl))
{
}

void CheckTextButtonControl::drawContent()
{
    MeasuredText text(*format, caption);
    // The lower limit of 2 keeps the start of a long caption in view: 60 wide in a button of 50
    // would otherwise begin at -5.
    text.draw(*this, std::max((fullRect.width - text.width) / 2, 2), std::max((fullRect.height - text.height) / 2, 2),
        brush(checked ? StyleBrushTable::kText : StyleBrushTable::kTextDisable));
}

} // namespace Control
