#pragma once
// What the file-based inputs tell the user from the main thread: a file they refuse, and
// the media information shown in the program's tooltip.
#include <string>

namespace Effect::InputNotice {

// "このファイルには対応していません" (translated) as an error box on the main window.
void postUnsupportedFile();
// The text in the tooltip just below the pointer, hidden at the next mouse move.
void showToolTip(const std::u16string& text);

} // namespace Effect::InputNotice
