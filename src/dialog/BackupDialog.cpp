/*
 * Shows the backup settings as two on/off lists and three bounded numbers, and replaces the whole
 * structure on OK.
 */
#include "dialog/BackupDialog.h"

#include "dialog/DialogItemComboBox.h"
#include "dialog/DialogItemNumber.h"

namespace Dialog {
namespace {

// The item order carries the meaning: index 0 is off and 1 is on, so the selected index is stored
// as the setting. Any non-zero value starts as on.
DialogItemListBox* addSwitch(DialogTemplate& dialog, const std::u16string& label, int32_t value)
{
    auto* row = dialog.addListBox(label, value ? 1 : 0);
    row->addItem(u"無効");
    row->addItem(u"有効");
    return row;
}

} // namespace

bool BackupDialog::show(Edit::EditService::BackupSettings& values)
{
    auto* resume = addSwitch(*this, u"編集レジューム", values.editResume);
    auto* backup = addSwitch(*this, u"自動バックアップ", values.autoBackup);
    auto* interval = addInteger(u"バックアップの間隔(分)", values.autoBackupInterval, 1, 1000);
    auto* fileMax = addInteger(u"バックアップファイルの最大数", values.autoBackupFileMax, 1, 100);
    auto* historyMax = addInteger(u"ファイル履歴の最大数", values.historyFileMax, 1, 100);
    if (!create())
        return false;
    // Filled by position, so the order must match the members of BackupSettings.
    values = {resume->selected, backup->selected, interval->value, fileMax->value, historyMax->value};
    return true;
}

} // namespace Dialog
