#pragma once
// The program's own message boxes for failures and notices, shown over the main window
// (or without owner before it exists). Automation mode answers them without showing.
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

extern const char16_t* const kApplicationExceptionCaption; // "Tarvok Plenar2 [2.0beta19] : Application Exception"
extern const char16_t* const kProductTitle;                // "Tarvok Plenar2"

} // namespace System
