/*
 * Sizes and creates the rows that only show text or buttons. measure has to run before create, as
 * DialogTemplate::layout does it, because it leaves the row's width and height for the layout and
 * the button width for create.
 */
#include "dialog/DialogItemStatic.h"

#include <algorithm>

namespace Dialog {

using Platform::DialogControlKind;

void DialogItemStatic::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    if (icon) {
        dialog.createIcon(*icon, x, y, iconSize);
        // The same 8 pixels are counted in measure, so change both together: an icon of 32 moves
        // the text by 40.
        const int shift = iconSize + 8;
        x += shift;
        w = std::max(0, w - shift);
        h = std::max(h, iconSize);
    }
    control = createControl(dialog, DialogControlKind::Static, text, 0, x, y, w, h, {.border = border, .bold = bold});
}

void DialogItemStatic::measure(const Platform::DialogHost& dialog)
{
    const std::u16string shown = dialogText(text);
    width = dialog.textWidth(shown, bold);
    height = dialog.textHeight(shown, bold) + (border ? 8 : 0);
    if (icon) {
        width += iconSize + 8;
        height = std::max(height, iconSize);
    }
}

void DialogItemConfirmButton::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    // Two button widths are taken off but the cancel button fills only one, which leaves a gap as
    // wide as that button. With w = 400 and buttonWidth = 90, confirm covers 0 to 220 and cancel
    // 310 to 400.
    control = createControl(dialog, DialogControlKind::Button, confirmCaption, kCommandOk, x, y,
        std::max(w - 2 * buttonWidth, 0), h, {.bold = true});
    createControl(dialog, DialogControlKind::Button, cancelCaption, kCommandCancel, x + w - buttonWidth, y, buttonWidth, h,
        {.bold = true});
}

void DialogItemConfirmButton::measure(const Platform::DialogHost& dialog)
{
    // Comes first because the width below counts it twice.
    buttonWidth = dialog.textWidth(dialogText(cancelCaption), true) + 32;
    width = dialog.textWidth(dialogText(confirmCaption), true) + 2 * buttonWidth + 32;
    height = dialog.textHeight(dialogText(confirmCaption), true) + 16;
}

} // namespace Dialog
