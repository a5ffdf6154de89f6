#include "system/ExceptionBox.h"

#include "system/Log.h"
#include "system/Text.h"

namespace System {

// Until the platform's message boxes are connected, the boxes are only logged.

void showInformationBox(const std::u16string& text, const std::u16string& caption)
{
    Log::info("System::showInformationBox", "%s\n%s", WideToUtf8(caption).c_str(), WideToUtf8(text).c_str());
}

void showExceptionBox(const std::string& text)
{
    Log::error("Dialog::showException", "show exception dialog.\n%s", text.c_str());
}

} // namespace System
