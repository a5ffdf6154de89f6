#include "menu/SettingMenu.h"

#include "dialog/LanguageDialog.h"
#include "dialog/ShortcutKeyDialog.h"
#include "edit/EditService.h"

namespace Menu {

void SettingMenu::initialize()
{
    addItem(u"ショートカットキーの設定", [] {
        if (auto* shortcuts = Window::ShortcutService::get()) {
            Dialog::ShortcutKeyDialog dialog;
            dialog.title = u"ショートカットキーの設定";
            dialog.show(*shortcuts);
        }
    }, 0);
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
