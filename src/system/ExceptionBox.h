#pragma once
// The boxes for failures and notices as the lower layers reach them. Once the dialog layer
// is bound at start-up they are its boxes (translation, modal guard, answers in automation
// mode); before that, and after it is gone, the plain platform box below stands in.
#include <functional>
#include <string>

namespace System {

// Logs ERROR "show exception dialog.\n<text>" (source "Dialog::showException") and shows
// the text with the application-exception caption.
void showExceptionBox(const std::string& text);
// The same with the notice that the project is backed up and the program ends (an
// exception escaped the main loop).
void showExceptionExitBox(const std::string& text);
// Logs ERROR "show error dialog.\n<text>" (source "Dialog::showError") and shows the text
// with the product title.
void showErrorBox(const std::u16string& text);
void showInformationBox(const std::u16string& text, const std::u16string& caption);

struct MessageBoxHandlers {
    std::function<void(const std::string&)> exception;
    std::function<void(const std::string&)> exceptionExit;
    std::function<void(const std::u16string&)> error;
    std::function<void(const std::u16string& text, const std::u16string& caption)> information;
};
// Empty handlers bring the fallback back.
void setMessageBoxHandlers(MessageBoxHandlers handlers);

extern const char16_t* const kApplicationExceptionCaption; // "Tarvok Plenar2 [2.0beta19] : Application Exception"
extern const char16_t* const kProductTitle;                // "Tarvok Plenar2"

} // namespace System
