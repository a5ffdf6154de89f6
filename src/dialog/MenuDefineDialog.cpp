/*
 * Edits the order, labels and visibility of menu entries in a checkable list. An item copies the
 * name, label and visibility of its entry, and the cell editor and context menu work on those
 * copies and on the order of the lines. The entries themselves are written only after OK, in one
 * pass over the shown order. The menu commands that move several items take the list of items
 * first and then move them one at a time.
 */
#include "dialog/MenuDefineDialog.h"

#include <algorithm>

#include "dialog/DialogItemComboBox.h"

namespace Dialog {

// define refers to the caller's entry, which must outlive the dialog; label and shown are working
// copies that Cancel simply discards.
MenuDefineDialog::MenuDefineItem::MenuDefineItem(Menu::MenuDefineBase& entry)
    // The name as the popups show it: translated while a language file is active.
    : name(entry.getLabel()), label(entry.getMenuLabel()), shown(!entry.isHidden()), define(entry)
{
}

const char16_t* MenuDefineDialog::MenuDefineItem::getText(int32_t column)
{
    return column == 0 ? name.c_str() : column == 1 ? label.c_str() : u"";
}

void MenuDefineDialog::MenuDefineItem::loadEditor(int32_t column, DialogItem& editor)
{
    if (column == 1)
        static_cast<DialogItemComboBox&>(editor).text = label;
}

void MenuDefineDialog::MenuDefineItem::storeEditor(int32_t column, DialogItem& editor)
{
    if (column == 1)
        label = static_cast<DialogItemComboBox&>(editor).text;
}

// Returns the indices that bring equal labels together, groups in order of first appearance and
// items within a group in their old order. Labels A, B, A, B give 0, 2, 1, 3. Items with an empty
// label form a group like the others.
std::vector<size_t> MenuDefineDialog::groupedOrder(const std::vector<std::u16string>& labels)
{
    std::vector<std::u16string> distinct;
    for (const auto& label : labels)
        if (std::find(distinct.begin(), distinct.end(), label) == distinct.end())
            distinct.push_back(label);
    std::vector<size_t> order;
    for (const auto& label : distinct)
        for (size_t i = 0; i < labels.size(); ++i)
            if (labels[i] == label)
                order.push_back(i);
    return order;
}

namespace {

// The items in the order the list shows them, their labels, and a way to show a new order.
struct Lines {
    MenuDefineDialog::List& list;
    std::vector<MenuDefineDialog::MenuDefineItem*> items() { return list.getItemViewList(); }
    void moveTo(MenuDefineDialog::MenuDefineItem* item, size_t position)
    {
        // The item's present line is looked up for each move, because earlier moves shift the
        // lines.
        list.moveItem(list.getItemLine(item), int32_t(position));
    }
};

} // namespace

bool MenuDefineDialog::show(const std::vector<Menu::MenuDefineBase*>& defines)
{
    auto owned = std::make_unique<List>(640, true);
    List* list = owned.get();
    list->checkBoxes = true;
    list->addColumn(u"項目(表示順)", 400);
    auto* labelEditor = list->addLabelColumn();
    // The labels in use, each non-empty one once, offered whenever the editor opens.
    labelEditor->refresh = [list](std::vector<std::u16string>& choices) {
        // Rebuilt from the items at each call, so a label typed in another line during this dialog
        // is offered too.
        choices.clear();
        for (auto* item : list->getItemViewList())
            if (!item->label.empty() && std::find(choices.begin(), choices.end(), item->label) == choices.end())
                choices.push_back(item->label);
    };
    for (Menu::MenuDefineBase* define : defines)
        list->addItem(std::make_unique<MenuDefineItem>(*define));

    // The menu entries copy this object, but its reference still means the same list, which stays
    // where it is when add() takes the owning pointer.
    Lines lines{*list};
    auto context = [list] { return static_cast<MenuDefineItem*>(list->contextItem); };
    list->addContextEntry(u"先頭に移動", [lines, context]() mutable {
        if (auto* item = context())
            lines.moveTo(item, 0);
    });
    list->addContextEntry(u"最後に移動", [lines, context]() mutable {
        if (auto* item = context())
            lines.moveTo(item, lines.items().size() - 1);
    });
    list->contextMenu.insertSeparator();
    list->addContextEntry(u"同じラベルの項目を全て先頭に移動", [lines, context]() mutable {
        auto* target = context();
        if (!target)
            return;
        // k is the next free line at the top. Going forwards keeps the group's own order: with
        // labels B, A, C, A and target A, the two A lines go to 0 and 1 and B and C follow.
        size_t k = 0;
        for (auto* item : lines.items())
            if (item->label == target->label)
                lines.moveTo(item, k++);
    });
    list->addContextEntry(u"同じラベルの項目を全て最後に移動", [lines, context]() mutable {
        auto* target = context();
        if (!target)
            return;
        auto items = lines.items();
        size_t position = items.size();
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if ((*it)->label == target->label)
                lines.moveTo(*it, --position);
    });
    list->contextMenu.insertSeparator();
    list->addContextEntry(u"全ての項目をラベルのグループで纏める", [lines]() mutable {
        auto items = lines.items();
        std::vector<std::u16string> labels;
        for (auto* item : items)
            labels.push_back(item->label);
        // The indices refer to the items as taken above, so the moves do not upset them. Lines
        // before position are already final, and the next item is brought up from the rest.
        size_t position = 0;
        for (size_t index : groupedOrder(labels))
            lines.moveTo(items[index], position++);
    });
    list->contextMenu.insertSeparator();
    list->addContextEntry(u"全ての項目の表示を有効にする", [list] {
        for (auto* item : list->getItemList())
            item->shown = true;
        list->update();
    });
    list->addContextEntry(u"全ての項目の表示を無効にする", [list] {
        for (auto* item : list->getItemList())
            item->shown = false;
        list->update();
    });
    add(std::move(owned));
    if (!create(600))
        return false;
    // Numbers run from 0 without gaps in the shown order, and hidden entries take a number too, so
    // they keep their place when shown again.
    int32_t order = 0;
    for (MenuDefineItem* item : list->getItemViewList()) {
        item->define.setOrder(order++);
        item->define.setMenuLabel(item->label);
        item->define.setHidden(!item->shown);
    }
    return true;
}

} // namespace Dialog
