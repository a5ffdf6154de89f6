/*
 * Lets the user reorder a list of plugins and edit the extensions of each. show() copies the
 * caller's entries into list items, and the cell editor and the context menu change only those
 * copies. On OK the caller's vector is rebuilt from the items in their shown order; on Cancel it
 * is left alone.
 */
#include "dialog/InputPluginDialog.h"

#include "dialog/DialogItemText.h"

namespace Dialog {

std::u16string InputPluginDialog::filterExtensions(std::u16string_view text)
{
    // A dropped character leaves no gap, so only a comma keeps two extensions apart: "*.WAV,
    // *.Foo" gives "wav,foo".
    std::u16string kept;
    for (char16_t c : text) {
        if (c >= u'A' && c <= u'Z')
            kept += char16_t(c - u'A' + u'a');
        else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u',' || c == u'_' || c == u'-')
            kept += c;
    }
    return kept;
}

const char16_t* InputPluginDialog::InputPluginItem::getText(int32_t column)
{
    return column == 0 ? entry.name.c_str() : column == 1 ? entry.extensions.c_str() : u"";
}

void InputPluginDialog::InputPluginItem::loadEditor(int32_t column, DialogItem& editor)
{
    // The cast relies on show() giving column 1 a DialogItemText as its editor; the name column
    // has none.
    if (column == 1)
        static_cast<DialogItemText&>(editor).text = entry.extensions;
}

void InputPluginDialog::InputPluginItem::storeEditor(int32_t column, DialogItem& editor)
{
    if (column != 1)
        return;
    entry.extensions = filterExtensions(static_cast<DialogItemText&>(editor).text);
    // Text that filters to nothing, such as "*.;", falls back to the defaults, so clearing the
    // cell works like the menu's reset entry.
    if (entry.extensions.empty())
        entry.extensions = entry.defaults;
}

bool InputPluginDialog::show(std::vector<Entry>& entries)
{
    using List = DialogItemListView<InputPluginItem>;
    auto owned = std::make_unique<List>(400, true);
    // Kept for the callbacks and for reading the result, because add() below takes over the owning
    // pointer.
    List* list = owned.get();
    list->addColumn(u"プラグイン(優先順位)", 300);
    auto editor = std::make_unique<DialogItemText>(u"", u"", false);
    // Enter ends the cell's edit as the user expects, whether or not Enter also confirms
    // the dialog; the release goes on to the dialog.
    editor->hook = [list](const DialogMessage& message) {
        if (message.code == Platform::DialogHost::kEnterReleased)
            list->commitEdit();
        return false;
    };
    list->addColumn(u"拡張子", 400, std::move(editor));
    for (auto& entry : entries)
        list->addItem(std::make_unique<InputPluginItem>(entry));
    // Gives -1 when the menu has no item, and the two move entries then do nothing. The line is
    // looked up when an entry is chosen, since earlier moves may have changed it.
    auto contextLine = [list] { return list->contextItem ? list->getItemLine(list->contextItem) : -1; };
    list->addContextEntry(u"先頭に移動", [list, contextLine] {
        if (const int32_t line = contextLine(); line >= 0)
            list->moveItem(line, 0);
    });
    list->addContextEntry(u"最後に移動", [list, contextLine] {
        if (const int32_t line = contextLine(); line >= 0)
            list->moveItem(line, int32_t(list->itemList.size()) - 1);
    });
    list->contextMenu.insertSeparator();
    list->addContextEntry(u"拡張子を標準に戻す", [list] {
        if (auto* item = static_cast<InputPluginItem*>(list->contextItem)) {
            item->entry.extensions = item->entry.defaults;
            list->update();
        }
    });
    list->contextMenu.insertSeparator();
    const Window::MenuItem setting = list->addContextEntry(u"プラグインの設定", [list] {
        if (auto* item = static_cast<InputPluginItem*>(list->contextItem); item && item->entry.showSetting)
            item->entry.showSetting(list->ownerWindow());
    });
    // Enables the settings entry only for an item whose reader has a showSetting function.
    list->onContextMenu = [list, setting] {
        const auto* item = static_cast<InputPluginItem*>(list->contextItem);
        Window::BaseMenu::setEnabled(setting, item && item->entry.showSetting);
    };
    add(std::move(owned));
    addStatic(u"プラグイン項目の右クリックメニューから設定が出来ます");
    if (!create(700))
        return false;
    // The whole entry is copied back, so its index still tells the caller which reader now stands
    // at this position.
    entries.clear();
    for (InputPluginItem* item : list->getItemViewList())
        entries.push_back(item->entry);
    return true;
}

} // namespace Dialog
