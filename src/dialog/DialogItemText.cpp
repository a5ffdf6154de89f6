#include "dialog/DialogItemText.h"

#include <regex>

#include "dialog/DialogItemComboBox.h"
#include "system/Text.h"

namespace Dialog {

using Platform::DialogControlKind;

void DialogItemText::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    control = dialog.createControl(DialogControlKind::Edit, text, 0, x, y, w, h);
}

bool DialogItemText::submit()
{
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
    return DialogItemText::submit() && DialogItemNameComboBox::checkName(control, text);
}

bool DialogItemMoveFrameText::submit()
{
    if (!DialogItemText::submit())
        return false;
    static const std::regex pattern("^[0-9]+([.]?[0-9]+|f)?$");
    if (std::regex_match(System::WideToUtf8(text), pattern))
        return true;
    refuse(control, u"値が不正です");
    return false;
}

void DialogItemFile::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    control = dialog.createControl(DialogControlKind::Edit, text, 0, x, y, std::max(w - buttonWidth, 0), h);
    createControl(dialog, DialogControlKind::Button, buttonCaption, buttonId, x + w - buttonWidth, y, buttonWidth, h);
}

void DialogItemFile::measure(const Platform::DialogHost& dialog)
{
    buttonWidth = dialog.textWidth(dialogText(buttonCaption)) + 32;
}

} // namespace Dialog
