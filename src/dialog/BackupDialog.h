#pragma once
// "バックアップ履歴の設定": the resume, automatic-backup and history options of the edit service.
#include "dialog/DialogTemplate.h"
#include "edit/EditService.h"

namespace Dialog {

class BackupDialog : public DialogTemplate {
public:
    // True on OK with `values` edited; Cancel leaves them as they were.
    bool show(Edit::EditService::BackupSettings& values);
};

} // namespace Dialog
