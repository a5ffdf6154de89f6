#pragma once
// Posting failures and error texts to the main thread from any thread.
#include <exception>
#include <string>

namespace Event {
// Posts an owned copy of the exception's text as event command `command` (4 rethrows it on
// the main thread, 5 only shows it). False, logged, when no main window can take it.
bool postException(int command, const std::exception& e);
// Posts an error text (cut at 1023 characters) as event command 6.
bool postError(const std::u16string& text);
// The error text of a failure over one file: the program's text, the file's path and, where
// known, why, each on a line of its own (the box translates the first line).
std::u16string fileErrorText(const std::u16string& text, const std::u16string& path, const std::u16string& reason = {});
// "このファイルには対応していません" about the file, posted as above.
bool postUnsupportedFile(const std::u16string& path, const std::u16string& reason = {});
} // namespace Event
