/*
 * Collects columns and rows, then turns them into a list item in show(). Columns must be added
 * before rows, because addRow() compares the number of texts with the columns present at that
 * moment.
 */
#include "dialog/ListViewDialog.h"

namespace Dialog {

void ListViewDialog::addColumn(const std::u16string& caption, int columnWidth)
{
    columns.push_back({caption, columnWidth});
    totalWidth += columnWidth;
}

void ListViewDialog::addRow(std::vector<std::u16string> texts)
{
    if (texts.size() == columns.size())
        rows.push_back(std::move(texts));
}

bool ListViewDialog::show()
{
    auto list = std::make_unique<DialogItemListView<ListViewItem>>(totalWidth, false);
    for (const auto& column : columns)
        list->addColumn(column.caption, column.width);
    for (auto& row : rows)
        list->addItem(std::make_unique<ListViewItem>(std::move(row)));
    // The loop has moved the texts into the items; what remains here is of no use.
    rows.clear();
    add(std::move(list));
    return create(totalWidth);
}

} // namespace Dialog
