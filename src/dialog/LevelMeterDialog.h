#pragma once
// "音量レベルメーターの設定": the levels in dB above which the preview's level meter turns
// yellow and red. The dialog edits the values; the caller stores them and repaints.
#include <cstdint>

#include "dialog/DialogTemplate.h"

namespace Dialog {

class LevelMeterDialog : public DialogTemplate {
public:
    // True on OK with both thresholds edited (each -60 to 0); Cancel leaves them.
    bool show(int32_t& red, int32_t& yellow);
};

} // namespace Dialog
