/*
 * Keeps one tooltip on screen and tracks it in two shared variables: whether a tip is up, and the
 * display time it was shown with. The other show functions work out a position and a text and end
 * in show(), while closing goes through hide(), which resets both variables and the timer. The
 * sign of the stored time decides what ends the tip: the timer, a mouse move or the caller.
 */
#include "window/ToolTips.h"

#include <QWidget>

#include "platform/ui/ToolTipWindow.h"
#include "platform/ui/TopWindow.h"
#include "system/Timer.h"
#include "system/TranslateService.h"
#include "window/Menu.h"
#include "window/WindowControl.h"

namespace Window::ToolTips {
namespace {

// The pointer's height: the tip goes below it.
constexpr int32_t kCursorHeight = 20;

bool shown = false;
int32_t time = 0;

System::Timer& timer()
{
    static System::Timer t;
    return t;
}

std::u16string messageText(const std::u16string& text)
{
    if (!Translate::TranslateService::isActive())
        return text;
    auto* translate = Translate::TranslateService::get();
    const char16_t* t = translate ? translate->translate(Translate::TranslateService::Message, text.c_str()) : nullptr;
    return t ? std::u16string(t) : text;
}

} // namespace

void show(int32_t x, int32_t y, const std::u16string& text, int32_t displayTime)
{
    // 3000 arms the timer, -1 clears it and leaves the end to hideOnMouseMove(), and 0 drops the
    // timer of an earlier tip, so that an old deadline does not close the new one.
    if (displayTime != 0) {
        time = displayTime;
        if (displayTime > 0)
            timer().set(static_cast<uint32_t>(displayTime), [] {
                if (shown && time != 0)
                    hide();
            });
        else
            timer().clear();
    } else if (time != 0) {
        time = 0;
        timer().clear();
    }
    Platform::showToolTipAt(x, y, messageText(text));
    shown = true;
}

void showAtCursor(const std::u16string& text, int32_t displayTime)
{
    int x = 0, y = 0;
    Platform::cursorPosition(x, y);
    show(x, y + kCursorHeight, text, displayTime);
}

void showDropHint(const std::u16string& text) { showAtCursor(menuText(text), 0); }

void showBesideControl(const WindowControl& control, const std::u16string& text, int32_t displayTime)
{
    // A control at x 10 that is 50 wide gives x 62 in its window, which is then converted to the
    // desktop; without a window the numbers are used as they stand.
    int x = control.fullRect.x + control.fullRect.width + 2, y = control.fullRect.y;
    if (control.window)
        control.window->clientToScreen(x, y);
    show(x, y, text, displayTime);
}

void showAtWindow(const QWidget* field, const std::u16string& caption, const std::u16string& detail)
{
    if (!field)
        return;
    const QPoint at = field->mapToGlobal(QPoint(0, field->height() + 1));
    show(at.x(), at.y(), messageText(caption) + u" " + detail, 3000);
}

void hide()
{
    if (!shown)
        return;
    shown = false;
    time = 0;
    timer().clear();
    Platform::hideToolTipWindow();
}

void hideOnMouseMove()
{
    if (shown && time < 0)
        hide();
}

bool isVisible() { return shown; }

std::u16string shownText() { return shown ? Platform::toolTipText() : std::u16string(); }

} // namespace Window::ToolTips
