#include "window/ToolTips.h"

#include <QTimer>

#include "platform/ui/TopWindow.h"
#include "window/WindowControl.h"

namespace Window::ToolTips {
namespace {

std::u16string shown;
bool untilMove = false;

void show(const std::u16string& text, int32_t displayTime)
{
    if (text.empty()) {
        hide();
        return;
    }
    shown = text;
    untilMove = displayTime < 0;
    Platform::showToolTip(text);
    if (displayTime > 0) {
        const std::u16string current = text;
        QTimer::singleShot(displayTime, [current] {
            if (shown == current)
                hide();
        });
    }
}

} // namespace

void showAtCursor(const std::u16string& text, int32_t displayTime) { show(text, displayTime); }

void showBesideControl(const WindowControl&, const std::u16string& text, int32_t displayTime)
{
    // The desktop's tooltip follows the pointer, which rests on the control being dragged.
    show(text, displayTime);
}

void hide()
{
    if (shown.empty())
        return;
    shown.clear();
    untilMove = false;
    Platform::hideToolTip();
}

void hideOnMouseMove()
{
    if (untilMove)
        hide();
}

bool isVisible() { return !shown.empty(); }

const std::u16string& shownText() { return shown; }

} // namespace Window::ToolTips
