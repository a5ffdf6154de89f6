#pragma once
// "共通操作の設定" and "画面の設定": options that their readers take up the next time they act.
#include "dialog/DialogTemplate.h"

namespace Dialog {

class GeneralSettingDialog : public DialogTemplate {
public:
    // Edits the edit service's and setting service's options; true on OK.
    bool show();
};

// The name is kept as the program has always spelled it.
class DislpaySettingDialog : public DialogTemplate {
public:
    // Edits "HighDpiMode", applied at the next start; no restart is asked for. True on OK.
    bool show();
};

} // namespace Dialog

namespace Dialog {

class OutputFileSettingDialog : public DialogTemplate {
public:
    // The sound played after an export and the YUV colour space and range an export uses.
    // A colour space not in the table shows "自動" and is stored empty on OK. True on OK.
    bool show();
};

} // namespace Dialog
