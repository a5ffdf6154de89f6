/*
 * Buttons that act when the mouse goes down, not when it comes up. A left press claims the mouse
 * service's pressed object, redraws and runs the action; the release then redraws, and the looks
 * are picked at draw time from the enabled, pressed and hovered flags. The repeating variant adds
 * a timer that the press arms, its tick arms again, and the release or the destructor clears.
 */
#include "control/ButtonControl.h"

#include "control/ControlDraw.h"
#include "system/SettingService.h"
#include "window/StyleBrushTable.h"
#include "window/ToolTips.h"
#include "window/WindowMouseService.h"

namespace Control {

using Window::StyleBrushTable;

ButtonControl::ButtonControl(Window::ControlContainer& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h)
{
}

ButtonControl::ButtonControl(Window::WindowControl& parent, int32_t x, int32_t y, int32_t w, int32_t h)
    : WindowControlRenderTarget(parent, x, y, w, h)
{
}

void ButtonControl::takePress()
{
    pressed = true;
    if (mouseService) {
        mouseService->pressedObject = this;
        mouseService->dragStarted = true;
    }
}

void ButtonControl::runAction()
{
    // A copy: the action may replace or clear the button's own action.
    if (Action a = action)
        a(*this);
}

void ButtonControl::onLButtonDown(int32_t, int32_t)
{
    takePress();
    // Drawn before the action runs, so the pressed look does not wait for a slow action.
    draw();
    runAction();
}

void ButtonControl::onMouseHover()
{
    if (!toolTip.empty())
        Window::ToolTips::showAtCursor(toolTip, -1);
}

const Platform::Brush& ButtonControl::bodyBrush()
{
    if (!enabled)
        return brush(StyleBrushTable::kButtonBodyDisable);
    if (pressed)
        return brush(StyleBrushTable::kButtonBodyPress);
    if (hovered)
        return brush(StyleBrushTable::kButtonBodyHover);
    return brush(StyleBrushTable::kButtonBody);
}

const Platform::Brush& ButtonControl::captionBrush()
{
    return brush(enabled ? StyleBrushTable::kText : StyleBrushTable::kTextDisable);
}

void ButtonControl::drawFrame() { drawRectangle(0, 0, fullRect.width, fullRect.height, brush(StyleBrushTable::kBorder), 2); }

void BitmapButtonControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    // Without a background no ground is painted, so hover and press then leave no trace on the
    // button.
    if (background)
        fillRectangle(0, 0, w, h, selected || hovered || pressed ? bodyBrush() : *background);
    if (bitmap)
        drawBitmap(*bitmap, 0, 0, w, h, 1.0f);
    if (selected)
        drawFrame();
}

void IconButtonControl::draw()
{
    ControlScope scope(*this);
    if (scope.empty())
        return;
    const int32_t w = fullRect.width, h = fullRect.height;
    // The state colour goes either to the ground or to the glyph. A selected button, or one with a
    // glyph brush, shows it on the ground, except that a background beside a glyph brush is used
    // while the button rests. In the other cases the glyph itself carries the state, through the
    // paint chosen below.
    if (selected || glyphBrush) {
        if (background && glyphBrush && !hovered && !pressed)
            fillRectangle(0, 0, w, h, *background);
        else
            fillRectangle(0, 0, w, h, bodyBrush());
    } else if (background) {
        fillRectangle(0, 0, w, h, *background);
    }
    // An unselected glyph without a brush of its own takes the hover and press colours.
    const Platform::Brush& paint = glyphBrush ? *glyphBrush : selected ? captionBrush() : bodyBrush();
    if (glyph)
        fillAndDrawShape(*glyph, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h), paint);
    if (selected)
        drawFrame();
}

// The pending callback holds this, so it must not outlive the button.
RepeatClickButtonControl::~RepeatClickButtonControl() { timer.clear(); }

void RepeatClickButtonControl::onLButtonDown(int32_t, int32_t)
{
    // Runs once ahead of the first action, as onReleased runs once after the last, so the two
    // bracket a held press however often it repeats.
    if (Action a = onPress)
        a(*this);
    takePress();
    draw();
    runAction();
    const auto* settings = Setting::SettingService::get();
    // Without the settings service the wait is 500 before the second run and 100 between later
    // ones.
    const uint32_t delay = static_cast<uint32_t>(settings ? settings->system().keyRepeatDelay : 500);
    timer.set(delay, [this] { repeat(); });
}

void RepeatClickButtonControl::repeat()
{
    runAction();
    const auto* settings = Setting::SettingService::get();
    const uint32_t interval = static_cast<uint32_t>(settings ? settings->system().keyRepeatInterval : 100);
    // Re-arming keeps the callback; only the interval changes after the first tick.
    timer.set(interval, [this] { repeat(); });
}

void RepeatClickButtonControl::onRelease()
{
    timer.clear();
    draw();
    if (Action a = onReleased)
        a(*this);
}

} // namespace Control
