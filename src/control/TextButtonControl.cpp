/*
 * Paints a captioned button and adds a variant that answers the wheel while hovered. Drawing lays
 * the caption out first, because its position depends on the measured size, then paints body,
 * text, drop-down mark and frame in that order.
 */
#include "control/TextButtonControl.h"

#include <algorithm>

#include "control/ControlDraw.h"
#include "window/StyleBrushTable.h"

namespace Control {

TextButtonControl::TextButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : ButtonControl(parent, x, y, w, h), format(&styleFont(Resource::ResourceService::kFontControl))
{
}

TextButtonControl::TextButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : ButtonControl(parent, x, y, w, h), format(&styleFont(Resource::ResourceService::kFontControl))
{
}

// Centring can give a negative offset when the caption is larger than the button, so the final
// minimum pins it to 3. In a 100 x 24 button a 40 x 14 caption lands at (30, 5), a 120 x 14 one at
// (3, 5).
void TextButtonControl::captionPosition(int32_t tw, int32_t th, int32_t& x, int32_t& y) const
{
    const int32_t w = fullRect.width, h = fullRect.height;
    switch (align) {
    case kCentre:
    case kCentreEllipsis:
        x = (w - tw) / 2;
        y = (h - th) / 2;
        break;
    case kLeftDropDown:
        x = th / 6;
        y = (h - th) / 2;
        break;
    default:
        x = y = 0;
        break;
    }
    x = std::max(x, 3);
    y = std::max(y, 3);
}

void TextButtonControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    fillRectangle(0, 0, w, h, bodyBrush());
    MeasuredText text(*format, caption);
    int32_t x = 0, y = 0;
    captionPosition(text.width, text.height, x, y);
    // Trimming follows the positioning, which used the untrimmed width.
    if (align == kCentreEllipsis)
        text.layout.setTrimming(w - 4);
    text.draw(*this, x, y, captionBrush());
    if (align == kLeftDropDown) {
        // The mark scales with the text height: with height 20 in a 100 x 30 button, a is 4 and
        // the corners are (95, 11), (83, 11) and (89, 19), pointing down.
        const float a = static_cast<float>(text.height) / 5.0f;
        const float b = static_cast<float>(w) - static_cast<float>(text.height) * 0.25f;
        const float c = static_cast<float>(h) * 0.5f;
        fillPath({{{b, c - a}, {b - 3 * a, c - a}, {b - 1.5f * a, c + a}}}, brush(Window::StyleBrushTable::kText));
    }
    drawFrame();
}

void TextButtonWheelControl::onMouseEnter()
{
    if (onWheel)
        acceptsWheelEvents = true;
    draw();
}

void TextButtonWheelControl::onMouseLeave()
{
    if (onWheel)
        acceptsWheelEvents = false;
    draw();
}

bool TextButtonWheelControl::acceptsWheel()
{
    if (!onWheel || !hovered)
        return false;
    return !wheelFilter || wheelFilter(*this);
}

void TextButtonWheelControl::onMouseWheel(int32_t, int32_t, int16_t delta)
{
    if (onWheel && hovered) {
        // The copy keeps the handler alive if the call replaces onWheel.
        auto f = onWheel;
        f(*this, delta);
    }
}

} // namespace Control
