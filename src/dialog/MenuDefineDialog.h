#pragma once
// The menu-order dialogs: the entries of one kind of menu definition with their order, their
// label (the submenu they appear under) and whether they are shown.
#include <string>
#include <vector>

#include "dialog/DialogItemListView.h"
#include "dialog/DialogTemplate.h"
#include "effect/MenuDefineBase.h"

namespace Dialog {

class MenuDefineDialog : public DialogTemplate {
public:
    class MenuDefineItem : public DialogItemListViewBase::Item {
    public:
        explicit MenuDefineItem(Menu::MenuDefineBase& define);
        const char16_t* getText(int32_t column) override;
        void loadEditor(int32_t column, DialogItem& editor) override;
        void storeEditor(int32_t column, DialogItem& editor) override;
        void setChecked(bool on) override { shown = on; }
        bool isChecked() const override { return shown; }

        std::u16string name;
        std::u16string label;
        bool shown = true;
        Menu::MenuDefineBase& define;
    };
    using List = DialogItemListView<MenuDefineItem>;

    // The positions after "全ての項目をラベルのグループで纏める": labels in the order of their
    // first occurrence, each group keeping its members' order.
    static std::vector<size_t> groupedOrder(const std::vector<std::u16string>& labels);

    // Runs the dialog over the definitions (in their present order); on OK each gets its
    // position as order, its label and its hide flag. True on OK.
    bool show(const std::vector<Menu::MenuDefineBase*>& defines);
};

} // namespace Dialog
