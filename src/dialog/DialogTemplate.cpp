/*
 * Runs a modal dialog built from a list of rows. Callers add rows first and then call create,
 * which makes the window, has layout measure and place the rows, and passes control to the
 * window's loop or to the automation answers. Commands from both arrive in command, which submits,
 * cancels, runs a button's callback, or offers the message to the rows and then to procMessage.
 * The template owns the rows, so pointers returned by the add methods stay usable after create,
 * which is how callers read the results.
 */
#include "dialog/DialogTemplate.h"

#include <algorithm>

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"
#include "dialog/DialogItemStatic.h"
#include "dialog/DialogItemText.h"
#include "dialog/MessageBox.h"
#include "dialog/ModalGuard.h"
#include "platform/ui/Application.h"
#include "platform/ui/AutomationAnswers.h"
#include "platform/ui/TopWindow.h"
#include "system/Log.h"
#include "system/SettingService.h"
#include "system/Text.h"
#include "window/Menu.h"

namespace Dialog {
namespace {

constexpr const char* kPlace = "Dialog::DialogTemplate::create";

using Platform::DialogControlKind;

// Without a settings service this gives 0, which makes a dialog with an OK button ignore Enter.
int enableEnterSubmit()
{
    auto* settings = Setting::SettingService::get();
    return settings ? settings->edit().enableEnterSubmit : 0;
}

float interfaceScale()
{
    auto* settings = Setting::SettingService::get();
    return settings ? settings->system().displayScale : 1.0f;
}

} // namespace

DialogTemplate::~DialogTemplate()
{
    // Callbacks go first, while the rows they may refer to still exist.
    buttons.clear();
    items.clear();
}

bool DialogTemplate::procMessage(Platform::DialogHost&, const DialogMessage&) { return false; }

DialogItemText* DialogTemplate::addText(const std::u16string& text, bool required)
{
    return add(std::make_unique<DialogItemText>(u"名前", text, required));
}

DialogItemText* DialogTemplate::addLabeledText(const std::u16string& label, const std::u16string& text)
{
    return add(std::make_unique<DialogItemText>(label, text, false));
}

DialogItemNameText* DialogTemplate::addNameText(const std::u16string& label, const std::u16string& text)
{
    return add(std::make_unique<DialogItemNameText>(label, text));
}

DialogItemMoveFrameText* DialogTemplate::addMoveFrameText(const std::u16string& label, const std::u16string& text)
{
    return add(std::make_unique<DialogItemMoveFrameText>(label, text));
}

DialogItemInteger* DialogTemplate::addInteger(const std::u16string& label, int32_t value, int32_t min, int32_t max)
{
    return add(std::make_unique<DialogItemInteger>(label, value, min, max));
}

DialogItemNumber* DialogTemplate::addNumber(const std::u16string& label, double value, double min, double max)
{
    return add(std::make_unique<DialogItemNumber>(label, value, min, max));
}

DialogItemNumber* DialogTemplate::addNumber(const std::u16string& label, float value, double min, double max)
{
    return addNumber(label, double(value), min, max);
}

DialogItemListBox* DialogTemplate::addListBox(const std::u16string& label, int selected)
{
    return add(std::make_unique<DialogItemListBox>(label, selected));
}

DialogItemStatic* DialogTemplate::addStatic(const std::u16string& text)
{
    auto* row = add(std::make_unique<DialogItemStatic>(text));
    // Adding 0.5 rounds to the nearest pixel: a scale of 1.25 gives 40, and 1.1 gives 35 from
    // 35.2.
    row->iconSize = int(32.0f * interfaceScale() + 0.5f);
    return row;
}

DialogItemMargin* DialogTemplate::addMargin(int margin) { return add(std::make_unique<DialogItemMargin>(margin)); }

DialogItemConfirmButton* DialogTemplate::addConfirmButton(const std::u16string& cancelCaption)
{
    return add(std::make_unique<DialogItemConfirmButton>(cancelCaption));
}

int32_t DialogTemplate::addButton(std::function<void()> callback)
{
    // The id is the index plus a fixed base, and command subtracts the base to find the callback.
    // Entries must therefore not be removed or reordered once an id has been handed out.
    const int32_t id = kCommandFirstButton + int32_t(buttons.size());
    buttons.push_back({{}, std::move(callback), 0, id});
    return id;
}

std::u16string DialogTemplate::shownTitle() const { return cutText(dialogText(title), 63); }

bool DialogTemplate::create(int minimumWidth, QWidget* owner)
{
    // Declared before the window, so the guard is released only after the window has been
    // destroyed.
    ModalGuard guard;
    width = minimumWidth;
    height = 0;
    Platform::DialogHost window(shownTitle(), owner,
        {[this](int32_t id, int32_t code, Platform::DialogControl* from) { command({id, code, from}); },
            [](const std::exception& e) { showException(e); },
            // Centred over its owner by the frame the dialog really got.
            [this] {
                // Only a centred dialog is placed again; one opened at the cursor stays where
                // layout put it.
                if (host && centre)
                    place(*host);
            }});
    host = &window;
    // Destroyed before the window, also when an exception leaves create, so neither host nor a
    // row's control points to something that is gone.
    struct Forget {
        DialogTemplate& dialog;
        ~Forget()
        {
            dialog.host = nullptr;
            for (auto& item : dialog.items)
                item->control = nullptr;
        }
    } forget{*this};
    layout(window);
    if (Platform::Application::answersDialogs())
        answerInAutomation();
    else
        window.exec();
    // submitStep ends the dialog with 1 and cancelling ends it with 0.
    return window.result() != 0;
}

// Works in two passes: the first measures all rows, since the label column and the window size
// depend on the widest of them, and the second creates the controls at their final positions.
void DialogTemplate::layout(Platform::DialogHost& dialog)
{
    const int measured = dialog.textHeight(u"!#@/");
    // A text height of 15 gives cells of 19.
    const int cell = measured > 0 ? measured + 4 : 0;
    if (items.size() > 1)
        showOk = true;
    // The 18 is the 12 above the first row plus 6 which, with the 6 added after each row, leaves
    // 12 below the last one.
    int total = 18, widest = 300, labelMax = 0;
    for (auto& item : items) {
        item->measure(dialog);
        widest = std::max(widest, item->width);
        // A row that came out of measure with a height of its own keeps it and calls for an OK
        // button; the others become one cell high.
        if (item->height != 0)
            showOk = true;
        else
            item->height = cell;
        total += item->height + 6;
        if (!item->label.empty())
            labelMax = std::max(labelMax, dialog.textWidth(dialogText(item->label)));
    }
    const int labelColumn = labelMax > 0 ? labelMax + 8 : 0;
    // A mode other than 0 overrides what the rows asked for: 1 shows the button, 2 and 3 hide it.
    if (buttonMode != 0)
        showOk = buttonMode == 1;
    const bool bottomLine = showOk || !buttons.empty();
    // Without an OK button ignoreEnter keeps the caller's value, false by default. A lone text row
    // in automatic mode thus opens at the cursor and is submitted by Enter.
    if (showOk || buttonMode == 3) {
        centre = true;
        ignoreEnter = buttonMode == 3 || enableEnterSubmit() == 0;
    }
    // The 24 is a margin of 12 on each side. With a label 60 wide and rows of 300 this is 300 + 68
    // + 24 = 392, which leaves the rows exactly 300.
    width = std::max(width, widest + labelColumn + 24);
    // The bottom line is also reserved when only extra buttons exist, whose controls are not made
    // here.
    height = std::max(height, bottomLine ? total + 12 + cell : total);
    // The size has to be set before place, which reads the outer rectangle.
    dialog.setClientSize(width, height);
    place(dialog);

    int y = 12;
    for (auto& item : items) {
        if (!item->label.empty())
            DialogItem::createControl(dialog, DialogControlKind::Static, item->label, 0, 12, y, labelColumn, cell);
        item->create(dialog, labelColumn + 12, y, std::max(0, width - labelColumn - 24), item->height);
        y += item->height + 6;
    }
    // Four cells wide and 12 from the right edge: with cells of 19 and a width of 392 it starts at
    // 304.
    if (showOk)
        DialogItem::createControl(dialog, DialogControlKind::Button, u"OK", kCommandOk, std::max(12, width - 4 * cell - 12),
            y + 6, 4 * cell, cell);
    // By now the controls exist but the loop has not started, so an override can still adjust
    // them.
    onCreated();
}

void DialogTemplate::place(Platform::DialogHost& dialog)
{
    // Frame against frame: the owner's rectangle is its outer one, so the dialog's is too.
    const Platform::DialogRect owner = dialog.ownerRect(), outer = dialog.outerRect();
    const int w = outer.width, h = outer.height;
    int x, y;
    if (centre) {
        // The midpoint of the owner less half the dialog: an owner from 100 to 900 and a dialog
        // 400 wide give 300.
        x = (owner.x + owner.right() - w) / 2;
        y = (owner.y + owner.bottom() - h) / 2;
    } else {
        // While a popup menu is active its own point is used instead of the cursor's position.
        if (Window::PopupMenu::active()) {
            x = Window::PopupMenu::point().x;
            y = Window::PopupMenu::point().y;
        } else {
            Platform::cursorPosition(x, y);
        }
        x = std::min(x, owner.right() - w);
        y = std::min(y, owner.bottom() - h);
    }
    // A dialog larger than its owner keeps its title bar on the owner, and the whole of it
    // on the screen.
    x = std::max(x, owner.x);
    y = std::max(y, owner.y);
    const Platform::DialogRect screen = Platform::DialogHost::screenArea(x, y);
    // The outer max decides, so a dialog too large for the screen keeps its left and top edges
    // visible: 2000 wide on a screen from 0 to 1920 gives -80, then 0.
    x = std::max(std::min(x, screen.right() - w), screen.x);
    y = std::max(std::min(y, screen.bottom() - h), screen.y);
    dialog.moveOuter(x, y);
}

void DialogTemplate::command(const DialogMessage& message)
{
    // host is set only while create runs.
    if (!host)
        return;
    Platform::DialogHost& dialog = *host;
    switch (message.id) {
    case kCommandEnter:
        // procMessage below is called whether or not Enter submitted, and also after a row has
        // refused.
        if (!ignoreEnter)
            submitStep();
        procMessage(dialog, message);
        return;
    case kCommandOk:
        submitStep();
        procMessage(dialog, message);
        return;
    case kCommandCancel:
        dialog.end(0);
        procMessage(dialog, message);
        return;
    default: break;
    }
    // The upper check keeps ids beyond the reserved buttons away from the vector; those go on to
    // the rows. A reserved id stops here, even with an empty callback.
    if (message.id >= kCommandFirstButton && size_t(message.id - kCommandFirstButton) < buttons.size()) {
        if (auto& callback = buttons[size_t(message.id - kCommandFirstButton)].callback)
            callback();
        return;
    }
    // A hook hears only its own row's control. If it returns false the message goes on to notify
    // and procMessage.
    for (auto& item : items)
        if (item->hook && item->control && item->control == message.from && item->hook(message))
            return;
    // Rows with controls of their own inside (the cell editors of a list) hear them here.
    for (auto& item : items)
        if (item->notify(message))
            return;
    procMessage(dialog, message);
}

void DialogTemplate::submitStep()
{
    // Rows are asked in the order they were added and the first refusal stops the rest. Earlier
    // rows may already have stored their new values by then, so callers should use the rows only
    // when create returned true.
    for (auto& item : items)
        if (!item->submit())
            return;
    host->end(1);
}

void DialogTemplate::answerInAutomation()
{
    Platform::DialogHost& dialog = *host;
    dialog.showWithoutLoop();
    const std::u16string shown = shownTitle();
    std::u16string lines = u"automation dialog [" + shown + u"]";
    for (auto& item : items)
        if (!item->label.empty())
            lines += u"\n" + dialogText(item->label) + u"=" + item->shownValue();
        else if (const std::u16string shown = item->shownLines(); !shown.empty())
            lines += u"\n" + shown;
    System::Log::infoWide(kPlace, lines);
    // Each pass uses one answer; a refused one leaves the dialog open and the next is tried on the
    // controls as they now stand.
    while (!dialog.ended()) {
        auto answer = Platform::AutomationAnswers::instance().take(shown);
        if (!answer) {
            dialog.command(kCommandCancel, 0, nullptr);
            break;
        }
        // A label matches in its translated or its original form, and rows sharing a label all
        // receive the text.
        for (const auto& [label, text] : answer->rows)
            for (auto& item : items)
                if (!item->label.empty() && (dialogText(item->label) == label || item->label == label))
                    item->answer(text);
        for (const auto& op : answer->list)
            for (auto& item : items)
                item->answerList(op);
        // The lines as the operations left them, before the button: an edit still open shows
        // its old text.
        if (!answer->list.empty())
            for (auto& item : items)
                if (const std::u16string listed = item->shownLines(); !listed.empty())
                    System::Log::infoWide(kPlace, u"automation list [" + shown + u"]\n" + listed);
        const std::u16string button = answer->button.empty() ? u"OK" : answer->button;
        // Cleared so that a reason logged below belongs to this answer and not to an earlier one.
        DialogItem::lastRefusal().clear();
        // A button name other than "Cancel" or "Enter" is treated as OK.
        if (button == u"Cancel")
            dialog.command(kCommandCancel, 0, nullptr);
        else if (button == u"Enter")
            dialog.command(kCommandEnter, 0, nullptr);
        else
            dialog.command(kCommandOk, 0, nullptr);
        if (dialog.ended())
            System::Log::infoWide(kPlace, u"automation answer [" + shown + u"] " + button);
        else
            System::Log::infoWide(kPlace, u"automation refused [" + shown + u"] " + DialogItem::lastRefusal());
    }
}

bool DialogTemplate::inputNameAndLabel(const std::u16string& nameLabel, std::u16string& name, std::u16string& label,
    const std::vector<std::u16string>& labels, bool folders)
{
    auto* nameRow = addNameText(nameLabel, name);
    // The cast gives both branches a common type, as the conditional operator needs. Only the kind
    // of row differs; the choices are set the same way.
    DialogItemComboBox* labelRow = folders
        ? static_cast<DialogItemComboBox*>(add(std::make_unique<DialogItemNameFolderComboBox>(u"ラベル", label)))
        : add(std::make_unique<DialogItemNameComboBox>(u"ラベル", label));
    labelRow->choices = labels;
    // On cancel the caller's name and label are left untouched.
    if (!create())
        return false;
    name = nameRow->text;
    label = labelRow->text;
    return true;
}

} // namespace Dialog
