/*
 * Asks for the two thresholds, clamping the given values into -60 to 0 before the rows are made,
 * so a red of 5 opens as 0; the arguments are written only on OK.
 */
#include "dialog/LevelMeterDialog.h"

#include <algorithm>

#include "dialog/DialogItemNumber.h"

namespace Dialog {

bool LevelMeterDialog::show(int32_t& red, int32_t& yellow)
{
    auto* redRow = addInteger(u"音量レベル(赤)のしきい値 [dB]", std::clamp(red, -60, 0), -60, 0);
    auto* yellowRow = addInteger(u"音量レベル(黄)のしきい値 [dB]", std::clamp(yellow, -60, 0), -60, 0);
    if (!create())
        return false;
    red = redRow->value;
    yellow = yellowRow->value;
    return true;
}

} // namespace Dialog
