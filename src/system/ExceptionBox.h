#pragma once
// Message boxes for failures and notices that reach the user directly.
#include <string>

namespace System {

// An information box with the text and caption, owned by the main window while it exists.
void showInformationBox(const std::u16string& text, const std::u16string& caption);

// Logs ERROR "show exception dialog.\n%s" under "Dialog::showException" and shows the text
// in an error box captioned "Tarvok Plenar2 [2.0beta19] : Application Exception".
void showExceptionBox(const std::string& text);

} // namespace System
