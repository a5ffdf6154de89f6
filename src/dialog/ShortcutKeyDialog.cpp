/*
 * Lists the shortcut commands and lets their keys be edited on copies. Each item takes its
 * command's code at the start, and the editor and both reset entries change only the item, so
 * Cancel leaves the table alone. On OK the differing codes are written to the commands, the menus
 * are told, and the table is saved.
 */
#include "dialog/ShortcutKeyDialog.h"

#include "dialog/DialogItemText.h"

namespace Dialog {

ShortcutKeyDialog::ShortcutItem::ShortcutItem(Window::Shortcut& shortcut) : command(shortcut) { setCode(shortcut.code); }

void ShortcutKeyDialog::ShortcutItem::setCode(int32_t value)
{
    // Code and displayed text change together here, so later key changes must go through this
    // method. Code 0 means no key and shows as empty.
    code = value;
    text = code ? Window::Shortcut::getCodeName(code) : std::u16string();
}

const char16_t* ShortcutKeyDialog::ShortcutItem::getText(int32_t column)
{
    return column == 0 ? command.name.c_str() : column == 1 ? text.c_str() : u"";
}

void ShortcutKeyDialog::ShortcutItem::loadEditor(int32_t column, DialogItem& editor)
{
    // The cast holds because show gives an editor to column 1 only, and that editor is a
    // DialogItemKeyCode.
    if (column == 1)
        static_cast<DialogItemKeyCode&>(editor).code = code;
}

void ShortcutKeyDialog::ShortcutItem::storeEditor(int32_t column, DialogItem& editor)
{
    if (column == 1)
        setCode(static_cast<DialogItemKeyCode&>(editor).code);
}

bool ShortcutKeyDialog::show(Window::ShortcutService& shortcuts)
{
    using List = DialogItemListView<ShortcutItem>;
    auto owned = std::make_unique<List>(600, false);
    List* list = owned.get();
    list->addColumn(u"操作", 400);
    list->addColumn(u"ショートカットキー", 200, std::make_unique<DialogItemKeyCode>());
    // Items hold references into the command table, so it must not be rebuilt while the dialog is
    // open.
    for (Window::Shortcut& command : shortcuts.commands())
        list->addItem(std::make_unique<ShortcutItem>(command));
    list->addContextEntry(u"ショートカットキーを標準に戻す", [list] {
        // contextItem can be null, in which case there is nothing to reset.
        if (auto* item = static_cast<ShortcutItem*>(list->contextItem)) {
            item->setCode(item->command.defaultCode);
            list->update();
        }
    });
    list->contextMenu.insertSeparator();
    list->addContextEntry(u"全てのショートカットキーを標準に戻す", [list] {
        for (ShortcutItem* item : list->getItemList())
            item->setCode(item->command.defaultCode);
        list->update();
    });
    add(std::move(owned));
    if (!create(600))
        return false;
    for (ShortcutItem* item : list->getItemViewList()) {
        Window::Shortcut& command = item->command;
        if (item->code == command.code)
            continue;
        command.code = item->code;
        if (command.menu && shortcuts.showKeyText)
            shortcuts.showKeyText(command.menu, command.commandId, item->text);
    }
    shortcuts.save();
    return true;
}

} // namespace Dialog
