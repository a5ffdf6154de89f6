#pragma once
// "スライダーの移動量の設定": what a slider's drag amount is based on and how sensitive it
// is. The dialog edits the values; the caller stores and applies them.
#include <cstdint>

#include "dialog/DialogTemplate.h"

namespace Dialog {

class SliderSettingDialog : public DialogTemplate {
public:
    // mode: 0 fixed amount, 1 the value range over the screen's width, 2 over the slider's
    // width; ratio: 1 to 1000. True on OK with both edited; Cancel leaves them as they were.
    bool show(int32_t& mode, int32_t& ratio);
};

} // namespace Dialog
