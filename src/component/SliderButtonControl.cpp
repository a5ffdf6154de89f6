#include "component/SliderButtonControl.h"

#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Component {

void SliderButtonControl::onLButtonDown(int32_t x, int32_t y)
{
    // Unlike other buttons the press arms a drag: the value follows the pointer from here.
    pressed = true;
    mouseService->pressedObject = this;
    mouseService->beginDrag(x, y, Platform::CursorShape::VerticalDrag);
    draw();
    Window::ToolTips::showBesideControl(*this, valueText(), 0);
    startValue = value();
}

void SliderButtonControl::onMouseDrag(int32_t, int32_t dy)
{
    // Up raises the value, one step per two pixels.
    setValue(startValue, -dy / 2);
    Window::ToolTips::showBesideControl(*this, valueText(), 0);
}

void SliderButtonControl::onRelease()
{
    draw();
    Window::ToolTips::hide();
}

} // namespace Component
