#pragma once
// The base of every row of a template dialog. A row makes its controls in the rectangle the
// layout gives it, shows its value, and on OK checks the typed value and keeps it; a row
// that refuses shows why in the program's tooltip under its control and keeps the dialog
// open. Controls exist only while the dialog window does; afterwards callers read the
// rows' value fields.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/DialogHost.h"

namespace Dialog {

// One message of a dialog as the rows and the template see it: a command id, its
// notification code (0x400: the control's text changed) and the control that sent it
// (none for Enter, Escape and the close box).
struct DialogMessage {
    int32_t id = 0;
    int32_t code = 0;
    Platform::DialogControl* from = nullptr;
};

// Command ids kept from the program's dialogs.
enum DialogCommand : int32_t {
    kCommandEnter = 1,
    kCommandCancel = 2,
    kCommandOk = 6,
    kCommandFirstButton = 10000,
};

class DialogItem {
public:
    explicit DialogItem(std::u16string label = {}) : label(std::move(label)) {}
    virtual ~DialogItem() = default;
    DialogItem(const DialogItem&) = delete;
    DialogItem& operator=(const DialogItem&) = delete;

    // The base throws "not implement." (with the place of each operation).
    virtual void create(Platform::DialogHost& dialog, int x, int y, int w, int h);
    virtual bool submit();
    virtual void update();
    virtual bool notify(const DialogMessage&) { return false; }
    virtual void measure(const Platform::DialogHost&) {}

    // Automation: the value as shown (logged as "label=value"), and an answer put into
    // the controls as the user would type or choose it.
    virtual std::u16string shownValue() const;
    virtual void answer(const std::u16string& text);
    // Rows without a label that still show something to log (the lines of a list).
    virtual std::u16string shownLines() const { return {}; }
    // An answer's operation on a list (a line chosen, its text set, its check changed, a
    // context-menu entry, a column header clicked); rows that are no list ignore it.
    virtual void answerList(const Platform::AutomationListOp&) {}

    // Makes a control: the caption translated through the "Dialog" table.
    static Platform::DialogControl* createControl(Platform::DialogHost& dialog, Platform::DialogControlKind kind,
        const std::u16string& caption, int32_t id, int x, int y, int w, int h,
        const Platform::DialogControlStyle& style = {});
    // The integer and number rules: false (with the tooltip shown) when the field's text
    // is not a number within [min, max]; the converted value is stored either way.
    static bool getIntegerText(Platform::DialogControl* edit, int32_t& value, int32_t min, int32_t max);
    static bool getNumberText(Platform::DialogControl* edit, double& value, double min, double max);

    // The standard conversions: leading blanks skipped, the number read as far as it
    // goes; false when there is none or it is out of range.
    static bool parseInteger(const std::u16string& text, int32_t& value);
    static bool parseNumber(const std::u16string& text, double& value);

    // The refusal shown last (caption and detail as in the tooltip); automation logs it.
    static std::u16string& lastRefusal();
    // The tooltip of a refusing row: under the control for three seconds.
    static void refuse(Platform::DialogControl* control, const std::u16string& caption, const std::u16string& detail = {});

    std::u16string label;
    int width = 0;
    int height = 0;
    Platform::DialogControl* control = nullptr;
    // Sees the messages of the row's control before the dialog; true consumes them.
    std::function<bool(const DialogMessage&)> hook;
};

// The texts of dialogs through the "Dialog" table, of boxes and tooltips through "Message",
// while a language file is active.
std::u16string dialogText(const std::u16string& text);
std::u16string messageText(const std::u16string& text);
// Dialog controls take the style's "Control" font ("size[,family]", the default family
// when none is named); without the setting service they keep Qt's.
void useStyleFont();
// The first `units` UTF-16 units of a text, one less when the cut would split a pair.
std::u16string cutText(const std::u16string& text, size_t units);

} // namespace Dialog
