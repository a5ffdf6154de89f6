#pragma once
// The boxes through which failures and questions reach the user. Each logs what it shows,
// translates what can be translated, keeps the program's other windows disabled while it
// is up, and works before the main window exists and after it is gone. Formatted texts are
// cut at 1023 UTF-16 units, never inside a character.
//
// Formats are the program's own, fixed when it is built (a format from outside could read
// arguments that are not there); a text from outside goes through the Text forms.
#include <exception>
#include <string>

namespace Dialog {

struct Format {
    consteval Format(const char* format) : text(format) {}
    const char* text;
};

enum class BoxResult { Ok, Cancel, Yes, No };

// printf-style, formatted in UTF-8; translated through "Message" as a whole; error icon.
void showError(Format format, ...);
void showErrorText(const std::u16string& text);
// Untranslated; the box's result.
BoxResult showErrorA(Format format, ...);
BoxResult showMessageA(const std::string& text, const std::string& caption);
// OK and Cancel, warning icon; true for OK.
bool showConfirm(const std::u16string& text);
// The exception's text alone (the program goes on).
void showException(const std::exception& e);
void showExceptionText(const std::string& text);
// The text and "\n\nプロジェクトをバックアップしてアプリケーションを終了します" (the loop failed).
void showExceptionExit(const std::exception& e);
void showExceptionExitText(const std::string& text);
void showInformation(const std::u16string& text, const std::u16string& caption);

// From any thread: shown later on the main thread (event commands 6 and 5). With no main
// window to take it, the text is logged at ERROR and false returned.
bool postError(Format format, ...);
bool postErrorText(const std::u16string& text);
bool postException(const std::exception& e);

// "Tarvok Plenar2 [<version>] : Application Exception".
const std::u16string& exceptionTitle();

// Makes the boxes above the ones the lower layers reach through System::show*Box; undone
// by the returned object's end.
class MessageBoxBinding {
public:
    MessageBoxBinding();
    ~MessageBoxBinding();
    MessageBoxBinding(const MessageBoxBinding&) = delete;
    MessageBoxBinding& operator=(const MessageBoxBinding&) = delete;
};

} // namespace Dialog
