#pragma once
// The window of a template dialog: a QDialog without layout manager whose controls the
// dialog layer places itself, in device pixels. Controls are made by a typed factory (edit
// line, combo box, static text, push button) and keep the command ids the dialog layer gives
// them; Enter reports id 1, Escape and the close box id 2, a button click its own id, and
// every text change of an edit line or an editable combo box the code 0x400 with the id of
// its control; an edit line or an editable combo box that loses the keyboard focus reports
// the code 0x200, an edit line on which Enter is released 0x401. Nothing here knows rows or
// rules.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/MessageBox.h"

class QWidget;

namespace Platform {

struct DialogRect {
    int x = 0, y = 0, width = 0, height = 0;
    int right() const { return x + width; }
    int bottom() const { return y + height; }
};

enum class DialogControlKind { Edit, ComboBox, Static, Button };

struct DialogControlStyle {
    bool digitsOnly = false;     // edit: only digits can be typed
    bool noInputMethod = false;  // edit: the input method stays off
    bool dropDownList = false;   // combo box: choices only, no typing
    bool border = false;         // static: a frame around the text
    bool bold = false;           // the bold control font
    bool rightAligned = false;   // static: text at the right, on as many lines as its width needs
};

class DialogHost;

// One control of a dialog. Owned by its dialog's window; valid while the window exists.
class DialogControl {
public:
    DialogControl(DialogHost& host, DialogControlKind kind, int32_t id, QWidget* widget);

    DialogControlKind kind() const { return controlKind; }
    int32_t id() const { return commandId; }
    QWidget* widget() const { return control; }
    DialogHost& host() const { return owner; }

    std::u16string text() const;
    void setText(const std::u16string& text);
    void setGeometry(int x, int y, int width, int height);
    DialogRect geometry() const;
    // The height the control needs at that width (a text on several lines when it wraps).
    int heightForWidth(int width) const;
    // The width its text needs on one line.
    int oneLineWidth() const;
    // The control's rectangle on the desktop.
    DialogRect screenGeometry() const;
    void setVisible(bool visible);
    void setFocus();
    void setEnabled(bool enabled);
    // Shown while the edit line is empty (also while it has the focus).
    void setPlaceholder(const std::u16string& text);
    // Combo boxes.
    void addChoice(const std::u16string& text);
    void clearChoices();
    int choiceCount() const;
    std::u16string choiceText(int index) const;
    int currentIndex() const;
    void setCurrentIndex(int index);
    // Buttons: a click as the user gives it (reports the button's id).
    void click();
    // Edit lines: typing into the control: its text replaced as by the keyboard.
    void type(const std::u16string& text);
    // Edit lines that take keys instead of text: every key press (Tab, Enter and Escape
    // included) goes to onKey with its virtual key and the modifiers held, and the control
    // reports gaining and losing the focus; nothing is typed, no context menu opens.
    void setKeyCapture(std::function<void(uint32_t virtualKey, bool ctrl, bool shift, bool alt)> onKey,
        std::function<void(bool focused)> onFocus);

private:
    DialogHost& owner;
    DialogControlKind controlKind;
    int32_t commandId;
    QWidget* control;
};

class DialogHost {
public:
    // command: (id, notification code, the control or null for Enter/Escape/close).
    // Exceptions thrown by it are handed to `failure` and the dialog stays.
    struct Handlers {
        std::function<void(int32_t id, int32_t code, DialogControl* from)> command;
        std::function<void(const std::exception& e)> failure;
        // The desktop framed the shown dialog otherwise than outerRect foresaw: its place
        // may be worked out again.
        std::function<void()> framed;
    };
    static constexpr int32_t kTextChanged = 0x400;
    static constexpr int32_t kFocusLost = 0x200;
    static constexpr int32_t kEnterReleased = 0x401;

    // owner: null gives the main window (or no owner before it exists).
    DialogHost(const std::u16string& title, QWidget* owner, Handlers handlers);
    ~DialogHost();
    DialogHost(const DialogHost&) = delete;
    DialogHost& operator=(const DialogHost&) = delete;

    DialogControl* createControl(DialogControlKind kind, const std::u16string& caption, int32_t id, int x, int y,
        int width, int height, const DialogControlStyle& style = {});
    // A static control showing the system's icon of that kind in a square of side pixels.
    DialogControl* createIcon(MessageIcon icon, int x, int y, int side);
    const std::vector<std::unique_ptr<DialogControl>>& controls() const { return list; }

    // The control font: the family and the pixel size of the style's "Control" font.
    static void setControlFont(const std::u16string& family, int pixelSize);
    int textWidth(const std::u16string& text, bool bold = false) const;
    int textHeight(const std::u16string& text, bool bold = false) const;

    // Client size; the outer rectangle adds the desktop's frame around it, before the dialog
    // is shown the frame the desktop put around the main window (none without a window
    // manager).
    void setClientSize(int width, int height);
    DialogRect outerRect() const;
    int clientWidth() const;
    int clientHeight() const;
    void moveOuter(int x, int y);
    // The owner's outer rectangle on the desktop, or the primary screen when there is none.
    DialogRect ownerRect() const;
    // The available area of the screen that holds the point.
    static DialogRect screenArea(int x, int y);

    // Runs the dialog modally until end(); the value given to end.
    int exec();
    // Shows the window without a loop (automation answers the controls directly).
    void showWithoutLoop();
    void end(int result);
    bool ended() const { return done; }
    int result() const { return endResult; }
    QWidget* widget() const;
    // Reports a command as the user would give it (id 1 Enter, 2 Escape).
    void command(int32_t id, int32_t code, DialogControl* from);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::vector<std::unique_ptr<DialogControl>> list;
    Handlers handlers;
    bool done = false;
    int endResult = 0;
};

} // namespace Platform
