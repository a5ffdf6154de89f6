#pragma once
// What the file-based inputs tell the user from the main thread: a file they refuse.
#include <string>

namespace Effect::InputNotice {

// "このファイルには対応していません" and the file's path as an error box on the main window.
void postUnsupportedFile(const std::u16string& path);

} // namespace Effect::InputNotice
