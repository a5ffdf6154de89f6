#include "menu/SettingMenu.h"

#include "dialog/LanguageDialog.h"
#include "edit/EditService.h"

namespace Menu {

void SettingMenu::initialize()
{
    addItem(u"バックアップ履歴の設定", [] {
        if (auto* edit = Edit::EditService::get())
            edit->settingBackup();
    }, 0);
    addItem(u"言語の設定", [] {
        Dialog::LanguageDialog dialog;
        dialog.title = u"言語の設定";
        dialog.show();
    }, 0);
}

} // namespace Menu
