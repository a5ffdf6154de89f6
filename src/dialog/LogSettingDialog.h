#pragma once
// "ログの設定": the logger's levels for the log window, the log file and the debugger output,
// and its line and file limits.
#include "dialog/DialogTemplate.h"

namespace Dialog {

class LogSettingDialog : public DialogTemplate {
public:
    // True on OK with the five values stored in the logger.
    bool show();
};

} // namespace Dialog
