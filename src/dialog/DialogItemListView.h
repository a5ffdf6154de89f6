#pragma once
// A dialog row that shows a list of items in columns: each item gives the text of every
// column and can load and store one cell editor (another row shown over the clicked cell).
// Lines can be ticked (the item is the authority on its check), reordered by dragging,
// sorted by a column header (names in the order a user expects, digit runs as numbers) and
// offered a context menu. The row owns its items; after OK the caller reads them in their
// own order or in the order the list showed them.
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "dialog/DialogItem.h"
#include "system/Exception.h"
#include "window/Menu.h"

namespace Platform {
class ListView;
}

namespace Dialog {

class DialogItemNameFolderComboBox;

class DialogItemListViewBase : public DialogItem {
public:
    class Item {
    public:
        virtual ~Item() = default;
        // The text of a column; valid until the next call.
        virtual const char16_t* getText(int32_t column) = 0;
        virtual void loadEditor(int32_t column, DialogItem& editor) = 0;
        virtual void storeEditor(int32_t column, DialogItem& editor) = 0;
        virtual void setChecked(bool) {}
        virtual bool isChecked() const { return false; }
    };

    struct Column {
        std::u16string caption;
        int width = 0;
        std::unique_ptr<DialogItem> editor;
        bool ascending = true;
    };

    DialogItemListViewBase(int rowHeight, bool dragReorder);
    ~DialogItemListViewBase() override;

    void create(Platform::DialogHost& dialog, int x, int y, int w, int h) override;
    bool submit() override { return commitEdit(); }
    void update() override;
    // The messages of the cell editors: each editor's hook hears its own first; an editor
    // that loses the focus commits the open edit.
    bool notify(const DialogMessage& message) override;
    std::u16string shownLines() const override;
    void answerList(const Platform::AutomationListOp& op) override;

    void addColumn(const std::u16string& caption, int width, std::unique_ptr<DialogItem> editor = {},
        bool ascending = true);
    // The column "ラベル" (240 pixels) whose editor is a folder-name combo box.
    DialogItemNameFolderComboBox* addLabelColumn();
    void addItem(std::unique_ptr<Item> item) { itemList.push_back(std::move(item)); }

    Item* getItem(int32_t line) const;
    int32_t getItemLine(const Item* item) const;
    void moveItem(int32_t from, int32_t to);
    void selectLine(int32_t line);
    void updateItemViewList();
    bool commitEdit();
    void setFocus(int32_t line, int32_t column);
    // Sorts every line by a column's texts, then flips that column's direction.
    void sortByColumn(int32_t column);
    // The lines (item indices) ordered by the items' texts, names as a user expects them;
    // lines of equal texts keep their order.
    static std::vector<int32_t> sortLines(std::vector<int32_t> lines, const std::vector<std::u16string>& texts,
        bool ascending);

    int32_t editLine = -1;
    int32_t editColumn = -1;
    std::function<void()> onContextMenu;
    Window::PopupMenu contextMenu;
    // The entries of the context menu by text, for automation (the popup never opens there).
    struct ContextEntry {
        std::u16string text;
        std::function<void()> action;
        Window::MenuItem item;
    };
    std::vector<ContextEntry> contextEntries;
    bool checkBoxes = false;
    bool dragReorder = false;
    bool dragging = false;
    Item* dragItem = nullptr;
    Item* contextItem = nullptr;
    std::vector<Column> columns;
    std::vector<std::unique_ptr<Item>> itemList;
    std::vector<Item*> itemViewList;

    // Appends a context-menu entry (shown in the popup and reachable by automation); the
    // entry is what onContextMenu greys or enables.
    Window::MenuItem addContextEntry(const std::u16string& text, std::function<void()> action);

    // The window the list lies in (opaque; none before create): the owner of what the
    // list's menu opens.
    void* ownerWindow() const;

private:
    int32_t indexOf(const Item* item) const;
    void pressed(int32_t line, int32_t column, bool onCheckBox);
    void dragged(int32_t line);
    void hovered(int32_t line, int32_t column, bool onCheckBox);
    void showContextMenu(int32_t line);
    void runContextEntry(const std::u16string& text);

    std::unique_ptr<Platform::ListView> view;
};

template <class T>
class DialogItemListView : public DialogItemListViewBase {
public:
    using DialogItemListViewBase::DialogItemListViewBase;

    std::vector<T*> getItemList() const
    {
        std::vector<Item*> items;
        for (const auto& item : itemList)
            items.push_back(item.get());
        return convert(items, "getItemList");
    }
    std::vector<T*> getItemViewList()
    {
        updateItemViewList();
        return convert(itemViewList, "getItemViewList");
    }

private:
    static std::vector<T*> convert(const std::vector<Item*>& items, const char* operation)
    {
        std::vector<T*> out;
        for (Item* item : items) {
            T* typed = dynamic_cast<T*>(item);
            if (!typed) {
                const std::string place = std::string("Dialog::DialogItemListView<") + typeid(T).name() + ">::" + operation;
                throw System::Exception::make(place.c_str(), "invalid item class.");
            }
            out.push_back(typed);
        }
        return out;
    }
};

} // namespace Dialog
