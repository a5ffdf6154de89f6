#pragma once
// The program's one tooltip: plain text at a desktop point. A display time below zero keeps
// it until the mouse moves (the dispatcher hides it then), zero until the program hides it,
// above zero for that many milliseconds. Texts go through the "Message" table of the active
// language.
#include <cstdint>
#include <string>

class QWidget;

namespace Window {

class WindowControl;

namespace ToolTips {

void show(int32_t screenX, int32_t screenY, const std::u16string& text, int32_t displayTime);
// Below the pointer.
void showAtCursor(const std::u16string& text, int32_t displayTime);
// What a drop of the dragged files would do, below the pointer until the drag goes on. The
// hint names a command, so the menus' words (the "Menu" table) serve for it before the
// messages' ones: one language file entry reads alike in the menu and the hint.
void showDropHint(const std::u16string& text);
// Two pixels right of the control, level with its top; until hidden.
void showBesideControl(const WindowControl& control, const std::u16string& text, int32_t displayTime = 0);
// Below a dialog field for three seconds: the caption (through the "Message" table), a
// space and the detail.
void showAtWindow(const QWidget* field, const std::u16string& caption, const std::u16string& detail);
void hide();
// Hides only a tip shown until the mouse moves.
void hideOnMouseMove();
bool isVisible();
std::u16string shownText();

} // namespace ToolTips
} // namespace Window
