/*
 * Turns texts, printf-style formats and exceptions into modal boxes, and translates the box's
 * result for callers. The error forms funnel downwards: a format becomes a string, the string is
 * cut and logged, and the file-local show puts up the platform box under a ModalGuard. The post
 * forms open no box themselves but hand the text or exception to the event queue.
 * MessageBoxBinding registers the text forms as handlers, so lower layers can raise the same boxes
 * without depending on this one.
 */
#include "dialog/MessageBox.h"

#include "dialog/DialogItem.h"
#include "dialog/ModalGuard.h"
#include "platform/ui/MessageBox.h"
#include "system/EventPost.h"
#include "system/ExceptionBox.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Dialog {
namespace {

constexpr size_t kTextLimit = 1023;

// An unlisted platform value falls out of the switch and becomes Cancel, so an unexpected answer
// counts as a refusal.
BoxResult boxResult(Platform::MessageResult r)
{
    switch (r) {
    case Platform::MessageResult::Ok: return BoxResult::Ok;
    case Platform::MessageResult::Cancel: return BoxResult::Cancel;
    case Platform::MessageResult::Yes: return BoxResult::Yes;
    case Platform::MessageResult::No: return BoxResult::No;
    }
    return BoxResult::Cancel;
}

Platform::MessageResult show(const std::u16string& caption, const std::u16string& text, Platform::MessageIcon icon,
    Platform::MessageButtons buttons = Platform::MessageButtons::Ok,
    Platform::MessageResult defaultResult = Platform::MessageResult::Ok)
{
    // The guard has to be a named local: it lives until the box has returned, and only then are
    // the windows enabled again.
    ModalGuard guard;
    return Platform::showMessageBox(caption, text, icon, buttons, defaultResult);
}

} // namespace

const std::u16string& exceptionTitle()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const std::u16string title = System::kApplicationExceptionCaption;
    return title;
}

void showErrorText(const std::u16string& text)
{
    // Cut once, before logging, so the log and the box carry the same text.
    const std::u16string limited = cutText(text, kTextLimit);
    System::Log::errorWide("Dialog::showError", u"show error dialog.\n" + limited);
    show(System::kProductTitle, messageText(limited), Platform::MessageIcon::Error);
}

void showError(Format format, ...)
{
    // The format is taken by value because va_start on a reference parameter is undefined. The
    // arguments are fully used up before va_end; only the finished string goes on.
    va_list args;
    va_start(args, format);
    const std::u16string text = System::formatTextV(format.text, args);
    va_end(args);
    showErrorText(text);
}

BoxResult showErrorA(Format format, ...)
{
    va_list args;
    va_start(args, format);
    const std::u16string text = System::formatTextV(format.text, args);
    va_end(args);
    System::Log::errorWide("Dialog::showError", u"show error dialog.\n" + text);
    // showMessageA takes UTF-8, so text and title are converted here and back again there.
    return showMessageA(System::WideToUtf8(text), System::WideToUtf8(System::kProductTitle));
}

BoxResult showMessageA(const std::string& text, const std::string& caption)
{
    return boxResult(show(System::Utf8ToWide(caption), System::Utf8ToWide(text), Platform::MessageIcon::Error));
}

bool showConfirm(const std::u16string& text)
{
    return show(System::kProductTitle, messageText(text), Platform::MessageIcon::Warning,
               Platform::MessageButtons::OkCancel, Platform::MessageResult::Ok)
        == Platform::MessageResult::Ok;
}

void showExceptionText(const std::string& text)
{
    // The exception's text is passed as an argument, not as the format, so a percent sign in it is
    // printed as it stands.
    System::Log::error("Dialog::showException", "show exception dialog.\n%s", text.c_str());
    show(exceptionTitle(), System::Utf8ToWide(text), Platform::MessageIcon::Error);
}

void showException(const std::exception& e) { showExceptionText(e.what()); }

void showExceptionExitText(const std::string& text)
{
    showExceptionText(text + "\n\nプロジェクトをバックアップしてアプリケーションを終了します");
}

void showExceptionExit(const std::exception& e) { showExceptionExitText(e.what()); }

void showInformation(const std::u16string& text, const std::u16string& caption)
{
    show(caption, text, Platform::MessageIcon::Information);
}

bool postErrorText(const std::u16string& text) { return Event::postError(cutText(text, kTextLimit)); }

bool postError(Format format, ...)
{
    va_list args;
    va_start(args, format);
    const std::u16string text = System::formatTextV(format.text, args);
    va_end(args);
    return postErrorText(text);
}

bool postException(const std::exception& e) { return Event::postException(5, e); }

MessageBoxBinding::MessageBoxBinding()
{
    // The order must match the handler structure's members. Only forms taking a finished text are
    // registered, so no runtime string ends up as a format.
    System::setMessageBoxHandlers({showExceptionText, showExceptionExitText, showErrorText, showInformation});
}

// Resets the handlers to empty instead of restoring earlier ones, so two bindings must not
// overlap.
MessageBoxBinding::~MessageBoxBinding() { System::setMessageBoxHandlers({}); }

} // namespace Dialog
