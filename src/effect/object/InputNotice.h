#pragma once
// What the file-based inputs tell the user from the main thread: a file they refuse.

namespace Effect::InputNotice {

// "このファイルには対応していません" (translated) as an error box on the main window.
void postUnsupportedFile();

} // namespace Effect::InputNotice
