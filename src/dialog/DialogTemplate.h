#pragma once
// A template dialog: a title and rows, laid out by our own arithmetic when the window is
// made (one cell = the control font's height of "!#@/" + 4; a label column as wide as the
// widest label + 8; an OK button (id 6) under the rows when there is more than one row or a
// row of its own height), run modally under the modal guard. OK asks every row to check and
// keep its value; the first row that refuses keeps the dialog open.
//
// Automation: the dialog is made and shown but no loop runs; its rows are logged and the
// answers given for its title are put into the real controls and confirmed in turn (a
// refused one is logged and the next answer tried); without an answer it is cancelled.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogItem.h"

class QWidget;

namespace Dialog {

class DialogItemText;
class DialogItemNameText;
class DialogItemMoveFrameText;
class DialogItemInteger;
class DialogItemNumber;
class DialogItemListBox;
class DialogItemStatic;
class DialogItemMargin;
class DialogItemConfirmButton;

class DialogTemplate {
public:
    struct Button {
        std::u16string caption;
        std::function<void()> callback;
        int width = 0;
        int32_t id = 0;
    };

    DialogTemplate() = default;
    virtual ~DialogTemplate();
    DialogTemplate(const DialogTemplate&) = delete;
    DialogTemplate& operator=(const DialogTemplate&) = delete;

    // Every message the procedure does not consume, and Enter, Escape and OK after they
    // were handled; true: handled.
    virtual bool procMessage(Platform::DialogHost& dialog, const DialogMessage& message);
    virtual void onCreated() {}

    DialogItemText* addText(const std::u16string& text, bool required);
    DialogItemText* addLabeledText(const std::u16string& label, const std::u16string& text);
    DialogItemNameText* addNameText(const std::u16string& label, const std::u16string& text);
    DialogItemMoveFrameText* addMoveFrameText(const std::u16string& label, const std::u16string& text);
    DialogItemInteger* addInteger(const std::u16string& label, int32_t value, int32_t min, int32_t max);
    DialogItemNumber* addNumber(const std::u16string& label, double value, double min, double max);
    DialogItemNumber* addNumber(const std::u16string& label, float value, double min, double max);
    DialogItemListBox* addListBox(const std::u16string& label, int selected);
    DialogItemStatic* addStatic(const std::u16string& text);
    DialogItemMargin* addMargin(int height);
    DialogItemConfirmButton* addConfirmButton(const std::u16string& cancelCaption);
    // Appends a row made by the caller.
    template <class T>
    T* add(std::unique_ptr<T> item)
    {
        T* raw = item.get();
        items.push_back(std::move(item));
        return raw;
    }
    // A reserved command id whose button a row makes (the browse button of a file row).
    int32_t addButton(std::function<void()> callback);

    // Runs the dialog; true when it ended with OK. width: the least client width; owner:
    // the window it belongs to (none: the main window).
    bool create(int minimumWidth = 0, QWidget* owner = nullptr);

    // A name row and a label combo box offering the labels; on OK both are written back.
    // folders: the label is a folder path (names joined by "\"), as an alias's is.
    bool inputNameAndLabel(const std::u16string& nameLabel, std::u16string& name, std::u16string& label,
        const std::vector<std::u16string>& labels, bool folders = false);

    // The window while create runs (none before and after).
    Platform::DialogHost* dialog() const { return host; }

    std::u16string title;
    int width = 0;
    int height = 0;
    bool showOk = false;
    bool ignoreEnter = false;
    bool centre = false;
    // 0 automatic, 1 always OK, 2 never OK, 3 never OK and Enter never submits, centred.
    int buttonMode = 0;
    std::vector<std::unique_ptr<DialogItem>> items;
    std::vector<Button> buttons;

    // The title as shown: translated, at most 63 characters.
    std::u16string shownTitle() const;

private:
    void layout(Platform::DialogHost& dialog);
    void place(Platform::DialogHost& dialog);
    void command(const DialogMessage& message);
    void submitStep();
    void answerInAutomation();

    Platform::DialogHost* host = nullptr;
};

// A settings dialog that needs nothing from its caller, shown under the title (the text of
// the menu item that opens it); true on OK.
template <class D>
bool showTitled(const std::u16string& title)
{
    D dialog;
    dialog.title = title;
    return dialog.show();
}

} // namespace Dialog
