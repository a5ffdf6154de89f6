#pragma once
// The program's one tooltip: plain text below the pointer or beside a control. A display
// time below zero keeps it until the mouse moves (the dispatcher hides it then), zero until
// it is hidden, above zero for that many milliseconds.
#include <cstdint>
#include <string>

namespace Window {

class WindowControl;

namespace ToolTips {

void showAtCursor(const std::u16string& text, int32_t displayTime);
void showBesideControl(const WindowControl& control, const std::u16string& text, int32_t displayTime);
void hide();
// Hides a tooltip shown with a negative display time (the dispatcher calls it on moves and presses).
void hideOnMouseMove();
bool isVisible();
const std::u16string& shownText();

} // namespace ToolTips
} // namespace Window
