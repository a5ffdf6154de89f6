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
} // namespace Event
