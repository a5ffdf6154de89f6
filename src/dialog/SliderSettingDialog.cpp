/*
 * Edits copies of the two slider values and assigns them on OK. Out-of-range input is clamped for
 * display, so a ratio of 5000 opens as 1000; Cancel still leaves the caller's 5000.
 */
#include "dialog/SliderSettingDialog.h"

#include <algorithm>

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"

namespace Dialog {

bool SliderSettingDialog::show(int32_t& mode, int32_t& ratio)
{
    title = u"スライダーの移動量の設定";
    // The choice's position is the stored value.
    auto* base = addListBox(u"スライダーの移動量の基準", std::clamp(mode, 0, 2));
    for (const char16_t* choice : {u"固定の移動量", u"数値の範囲とスクリーンの幅", u"数値の範囲とスライダーの幅"})
        base->addItem(choice);
    auto* sensitivity = addInteger(u"スライダーの移動量の感度", std::clamp(ratio, 1, 1000), 1, 1000);
    if (!create())
        return false;
    mode = base->selected;
    ratio = sensitivity->value;
    return true;
}

} // namespace Dialog
