/*
 * Draws a frame number as a time code, centred on a plain background, from the frame, scale and
 * rate the control holds at that moment.
 */
#include "component/TimeCounterControl.h"

#include "control/ControlDraw.h"
#include "system/Text.h"
#include "window/StyleBrushTable.h"

namespace Component {

TimeCounterControl::TimeCounterControl(Window::WindowControl& parent, int32_t x, int32_t width)
    : WindowControlRenderTarget(parent, x, 0, width, 0)
{
}

// Measures a sample in the same font that draw uses, plus 2 pixels; a time code with more digits
// than the sample would need more room.
int32_t TimeCounterControl::preferredWidth()
{
    const Control::MeasuredText text(Control::styleFont(Resource::ResourceService::kFontPreviewTime), u"00:00:00.00");
    return text.width + 2;
}

void TimeCounterControl::draw()
{
    Control::ControlScope scope(*this);
    if (scope.empty())
        return;
    fillRectangle(0, 0, fullRect.width, fullRect.height, brush(Window::StyleBrushTable::kBackground));
    const Control::MeasuredText text(
        Control::styleFont(Resource::ResourceService::kFontPreviewTime), System::formatFrameTimeCode(frame, scale, rate));
    text.draw(*this, (fullRect.width - text.width) / 2, (fullRect.height - text.height) / 2,
        brush(Window::StyleBrushTable::kText));
}

} // namespace Component
