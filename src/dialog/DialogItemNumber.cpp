/*
 * Fills edit fields from stored numbers and reads them back when the dialog is confirmed. create
 * formats the value into a control, and submit passes that control, the value and the row's range
 * to getIntegerText or getNumberText, whose result tells the dialog whether it may close. The
 * picture size row works the same way with two fields that share one range.
 */
#include "dialog/DialogItemNumber.h"

#include "system/Exception.h"
#include "system/Text.h"

namespace Dialog {
namespace {

using Platform::DialogControlKind;

std::u16string decimal(int32_t value) { return System::Utf8ToWide(std::to_string(value)); }

} // namespace

void DialogItemInteger::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    // A range that goes below zero needs a minus sign, so digitsOnly is set only when both ends
    // are 0 or more: 0 to 100 sets it, -5 to 100 does not.
    control = dialog.createControl(DialogControlKind::Edit, decimal(value), 0, x, y, w, h,
        {.digitsOnly = min >= 0 && max >= 0, .noInputMethod = true});
}

bool DialogItemInteger::submit() { return getIntegerText(control, value, min, max); }

void DialogItemInteger::update()
{
    if (control)
        control->setText(decimal(value));
}

void DialogItemNumber::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    control = dialog.createControl(DialogControlKind::Edit, System::formatNumber(value), 0, x, y, w, h);
}

bool DialogItemNumber::submit() { return getNumberText(control, value, min, max); }

void DialogItemNumber::update() { throw System::Exception::make("Dialog::DialogItem::update", "not implement."); }

void DialogItemImageSize::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    // Each field gets half of what a 4 pixel gap leaves: w = 101 gives 48, so the second field
    // starts at x + 52. A w below 4 gives 0, not a negative width.
    const int half = std::max(0, (w - 4) / 2);
    const Platform::DialogControlStyle digits{.digitsOnly = true};
    control = dialog.createControl(DialogControlKind::Edit, decimal(imageWidth), 0, x, y, half, h, digits);
    heightControl = dialog.createControl(DialogControlKind::Edit, decimal(imageHeight), 0, x + half + 4, y, half, h, digits);
}

bool DialogItemImageSize::submit()
{
    // The height is not looked at until the width has passed.
    return getIntegerText(control, imageWidth, min, max) && getIntegerText(heightControl, imageHeight, min, max);
}

void DialogItemImageSize::update() { throw System::Exception::make("Dialog::DialogItem::update", "not implement."); }

std::u16string DialogItemImageSize::shownValue() const
{
    if (!control || !heightControl)
        return decimal(imageWidth) + u"," + decimal(imageHeight);
    return control->text() + u"," + heightControl->text();
}

void DialogItemImageSize::answer(const std::u16string& text)
{
    const size_t comma = text.find(u',');
    if (control)
        control->type(text.substr(0, comma));
    // Without a comma the whole text goes to the width and the height is emptied: "640" gives
    // "640" and "".
    if (heightControl)
        heightControl->type(comma == std::u16string::npos ? std::u16string() : text.substr(comma + 1));
}

} // namespace Dialog
