/*
 * Moves text between a row and its edit field, with a stricter check in each derived row.
 * DialogItemText::submit stores the typed text first, and the name and frame rows then judge the
 * stored text. The key row differs: it takes its code at the moment of the key press, so its
 * submit has nothing left to read.
 */
#include "dialog/DialogItemText.h"

#include <regex>

#include "dialog/DialogItemComboBox.h"
#include "platform/ui/MenuPath.h"
#include "system/Text.h"
#include "window/ShortcutService.h"

namespace Dialog {

using Platform::DialogControlKind;

void DialogItemText::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    control = dialog.createControl(DialogControlKind::Edit, text, 0, x, y, w, h);
}

bool DialogItemText::submit()
{
    // Without a control the stored text is judged by the same rule.
    const std::u16string typed = control ? control->text() : text;
    if (typed.empty() && required) {
        refuse(control, u"必須項目です");
        return false;
    }
    text = typed;
    return true;
}

void DialogItemText::update()
{
    if (control)
        control->setText(text);
}

bool DialogItemNameText::submit()
{
    // The order matters: checkName is given text, which the base submit has just replaced with the
    // typed one.
    return DialogItemText::submit() && DialogItemNameComboBox::checkName(control, text);
}

bool DialogItemMoveFrameText::submit()
{
    if (!DialogItemText::submit())
        return false;
    // Accepts "12", "1.5" and "30f"; refuses "1.", ".5", "1.5f" and "-3". A refused text has
    // already been stored in text by the base submit, so text is valid only after submit returned
    // true.
    static const std::regex pattern("^[0-9]+([.]?[0-9]+|f)?$");
    if (std::regex_match(System::WideToUtf8(text), pattern))
        return true;
    refuse(control, u"値が不正です");
    return false;
}

void DialogItemFile::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    control = dialog.createControl(DialogControlKind::Edit, text, 0, x, y, std::max(w - buttonWidth, 0), h);
    // buttonId should come from DialogTemplate::addButton, which ties the id to the callback that
    // command runs.
    createControl(dialog, DialogControlKind::Button, buttonCaption, buttonId, x + w - buttonWidth, y, buttonWidth, h);
}

void DialogItemFile::measure(const Platform::DialogHost& dialog)
{
    buttonWidth = dialog.textWidth(dialogText(buttonCaption)) + 32;
}

void DialogItemKeyCode::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    control = dialog.createControl(DialogControlKind::Edit, u"", 0, x, y, w, h, {.noInputMethod = true});
    control->setPlaceholder(dialogText(u"キーを入力してください"));
    // Both callbacks hold this, so the row must outlive the control. Rows of a DialogTemplate do,
    // since the window is local to its create.
    control->setKeyCapture([this](uint32_t key, bool ctrl, bool shift, bool alt) { keyPressed(key, ctrl, shift, alt); },
        [this](bool focused) {
            // Empty while focused, so that the prompt shows.
            if (focused)
                control->setText(u"");
            else
                update();
        });
    update();
}

void DialogItemKeyCode::keyPressed(uint32_t key, bool ctrl, bool shift, bool alt)
{
    // These are the codes of Shift, Ctrl and Alt themselves. Skipping them keeps the old code
    // until the key they are held with arrives.
    if (key >= 16 && key <= 18)
        return;
    // The modifiers are added as flags on top of the key, while the name is looked up for the bare
    // key: Ctrl+S is accepted because S has a name.
    const int32_t pressed = int32_t(key) | (ctrl ? Window::Shortcut::kCtrl : 0) | (shift ? Window::Shortcut::kShift : 0)
        | (alt ? Window::Shortcut::kAlt : 0);
    // A key without a name is no shortcut: the cell is left empty, without the warning that
    // a stored code without a name gets.
    code = Window::Shortcut::hasKeyName(int32_t(key)) ? pressed : 0;
    update();
}

void DialogItemKeyCode::update()
{
    // Code 0 means no key and is shown as an empty field without asking for a name.
    if (control)
        control->setText(code != 0 ? Window::Shortcut::getCodeName(code) : std::u16string());
}

void DialogItemKeyCode::answer(const std::u16string& key)
{
    // Goes through the widget instead of setting code, so automation takes the path of a real key
    // press.
    if (control)
        Platform::pressKey(control->widget(), key);
}

} // namespace Dialog
