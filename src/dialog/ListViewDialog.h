#pragma once
// A read-only table in a dialog: the plugin and script information lists.
#include <string>
#include <vector>

#include "dialog/DialogItemListView.h"
#include "dialog/DialogTemplate.h"

namespace Dialog {

class ListViewDialog : public DialogTemplate {
public:
    class ListViewItem : public DialogItemListViewBase::Item {
    public:
        explicit ListViewItem(std::vector<std::u16string> texts) : texts(std::move(texts)) {}
        const char16_t* getText(int32_t column) override
        {
            return size_t(column) < texts.size() ? texts[size_t(column)].c_str() : u"";
        }
        void loadEditor(int32_t, DialogItem&) override {}
        void storeEditor(int32_t, DialogItem&) override {}

    private:
        std::vector<std::u16string> texts;
    };

    struct Column {
        std::u16string caption;
        int width = 0;
    };

    void addColumn(const std::u16string& caption, int columnWidth);
    // A line; one whose number of texts differs from the number of columns is left out.
    void addRow(std::vector<std::u16string> texts);
    // Shows the table; true on OK. Nothing is read back.
    bool show();

    std::vector<Column> columns;
    std::vector<std::vector<std::u16string>> rows;
    int totalWidth = 0;
};

} // namespace Dialog
