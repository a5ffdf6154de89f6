/*
 * Passes each box request to the handler installed for that kind, or shows a plain platform box
 * when that handler is empty. The handlers are tested one by one at each call, so a partly filled
 * set mixes both ways.
 */
#include "system/ExceptionBox.h"

#include "platform/ui/MessageBox.h"
#include "system/Log.h"
#include "system/Text.h"
#include "system/MessageText.h"
#include "system/TranslateService.h"

namespace System {
namespace {

MessageBoxHandlers& handlers()
{
    // Built on the first call, so a box asked for during static initialisation still finds a
    // constructed, empty set.
    static MessageBoxHandlers h;
    return h;
}

} // namespace

const char16_t* const kApplicationExceptionCaption = u"Tarvok Plenar2 [2.0beta19] : Application Exception";
const char16_t* const kProductTitle = u"Tarvok Plenar2";

void setMessageBoxHandlers(MessageBoxHandlers h) { handlers() = std::move(h); }

void showExceptionBox(const std::string& text)
{
    // A handler replaces the whole fallback, the log line below included.
    if (handlers().exception)
        return handlers().exception(text);
    Log::error("Dialog::showException", "show exception dialog.\n%s", text.c_str());
    Platform::showMessageBox(kApplicationExceptionCaption, Utf8ToWide(text), Platform::MessageIcon::Error);
}

void showExceptionExitBox(const std::string& text)
{
    if (handlers().exceptionExit)
        return handlers().exceptionExit(text);
    // Goes through showExceptionBox, so an installed exception handler still gets this text,
    // notice included, when only exceptionExit is empty.
    showExceptionBox(text + "\n\nプロジェクトをバックアップしてアプリケーションを終了します");
}

void showErrorBox(const std::u16string& text)
{
    // The handler receives the text untranslated; only the fallback translates here.
    if (handlers().error)
        return handlers().error(text);
    // The log keeps the program's own text; the box shows it in the user's language.
    Log::error("Dialog::showError", "show error dialog.\n%s", WideToUtf8(text).c_str());
    Platform::showMessageBox(kProductTitle, Translate::translateMessage(text), Platform::MessageIcon::Error);
}

void showInformationBox(const std::u16string& text, const std::u16string& caption)
{
    if (handlers().information)
        return handlers().information(text, caption);
    // Unlike the error fallback, this neither logs nor translates.
    Platform::showMessageBox(caption, text, Platform::MessageIcon::Information);
}

} // namespace System
