#pragma once
// Message boxes in the user's language.
#include <string>

namespace Translate {

// The text of a message box in the user's language: the whole text's "Message" translation,
// else, for a program text followed by lines from outside (a file's name, a reason), the
// first line's translation and the other lines as they are; else the text itself.
std::u16string translateMessage(const std::u16string& text);

} // namespace Translate
