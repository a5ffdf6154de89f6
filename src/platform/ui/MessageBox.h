#pragma once
// Message boxes. Text from outside is always shown as plain text. In automation mode no
// box is shown: the default answer is taken and caption and text are logged at INFO.
#include <string>

namespace Platform {

enum class MessageIcon { Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

// defaultResult is the button that Enter (and automation) picks.
MessageResult showMessageBox(const std::u16string& caption, const std::u16string& text, MessageIcon icon,
    MessageButtons buttons = MessageButtons::Ok, MessageResult defaultResult = MessageResult::Ok);

// A short system beep.
void beep();

} // namespace Platform
