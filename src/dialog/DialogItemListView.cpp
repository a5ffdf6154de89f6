/*
 * Runs a list whose cells can be edited in place, ticked, dragged, sorted and given a context
 * menu. The view holds a vector of lines, each an index into itemList; sorting and dragging
 * permute only that vector, so itemList keeps its own order. A press may open a cell editor, with
 * editLine and editColumn marking the open edit until commitEdit stores it. Presses, sorting and
 * scrolling commit first, because editLine is a position and would name another item once lines
 * move. create must come before getItem and getItemLine, which throw without a view.
 */
#include "dialog/DialogItemListView.h"

#include <algorithm>
#include <numeric>

#include "dialog/DialogItemComboBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/ForeignWindow.h"
#include "platform/ui/ListView.h"
#include "platform/ui/MenuPath.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Dialog {
namespace {

constexpr const char* kPlace = "Dialog::DialogItemListViewBase";

} // namespace

DialogItemListViewBase::DialogItemListViewBase(int rowHeight, bool reorder) : dragReorder(reorder)
{
    height = rowHeight;
}

// Defaulted here because the header only forward-declares Platform::ListView, and destroying the
// unique_ptr needs the complete type.
DialogItemListViewBase::~DialogItemListViewBase() = default;

void DialogItemListViewBase::addColumn(const std::u16string& caption, int columnWidth, std::unique_ptr<DialogItem> editor,
    bool ascending)
{
    columns.push_back({caption, columnWidth, std::move(editor), ascending});
}

DialogItemNameFolderComboBox* DialogItemListViewBase::addLabelColumn()
{
    auto editor = std::make_unique<DialogItemNameFolderComboBox>(u"", u"");
    // The pointer is taken before the move hands ownership to the column. It stays valid while
    // that column keeps its editor, even if the columns vector reallocates.
    auto* raw = editor.get();
    addColumn(u"ラベル", 240, std::move(editor), true);
    return raw;
}

Window::MenuItem DialogItemListViewBase::addContextEntry(const std::u16string& text, std::function<void()> action)
{
    // The menu is given the action before the original is moved into contextEntries; the other way
    // round it would receive an emptied function.
    const Window::MenuItem item = contextMenu.insertItem(text, action);
    contextEntries.push_back({text, std::move(action), item});
    return item;
}

int32_t DialogItemListViewBase::indexOf(const Item* item) const
{
    for (size_t i = 0; i < itemList.size(); ++i)
        if (itemList[i].get() == item)
            return int32_t(i);
    return -1;
}

void DialogItemListViewBase::create(Platform::DialogHost& dialog, int x, int y, int w, int h)
{
    Platform::ListView::Handlers handlers;
    handlers.text = [this](int32_t item, int32_t column) {
        // A negative index turns into a huge value as size_t, so the single comparison rejects it
        // together with indices past the end.
        const char16_t* text = size_t(item) < itemList.size() ? itemList[size_t(item)]->getText(column) : nullptr;
        return text ? std::u16string(text) : std::u16string();
    };
    // The handler is installed only if checkBoxes is already set, so the flag has to be chosen
    // before create.
    if (checkBoxes)
        handlers.checked = [this](int32_t item) { return size_t(item) < itemList.size() && itemList[size_t(item)]->isChecked(); };
    handlers.press = [this](int32_t line, int32_t column, bool onCheckBox) { pressed(line, column, onCheckBox); };
    handlers.drag = [this](int32_t line) { dragged(line); };
    handlers.hover = [this](int32_t line, int32_t column, bool onCheckBox) { hovered(line, column, onCheckBox); };
    handlers.release = [this] {
        // dragItem keeps its value after the release; the cleared flag is what makes dragged
        // ignore later calls.
        dragging = false;
        if (view)
            view->setPointer(Platform::ListView::Pointer::Default);
    };
    handlers.rightPress = [this] { commitEdit(); };
    handlers.contextMenu = [this](int32_t line) { showContextMenu(line); };
    handlers.headerClicked = [this](int32_t column) { sortByColumn(column); };
    handlers.scrolled = [this] { commitEdit(); };
    view = std::make_unique<Platform::ListView>(dialog, x, y, w, h, std::move(handlers));

    std::vector<std::pair<std::u16string, int>> captions;
    for (auto& column : columns) {
        captions.emplace_back(dialogText(column.caption), column.width);
        if (column.editor) {
            // Each editor is created once, without a size and hidden; setFocus later has the view
            // place it over the cell being edited.
            column.editor->create(dialog, 0, 0, 0, 0);
            if (column.editor->control)
                column.editor->control->setVisible(false);
        }
    }
    view->setColumns(captions);
    std::vector<int32_t> lines(itemList.size());
    std::iota(lines.begin(), lines.end(), 0);
    view->setLines(std::move(lines));
}

void* DialogItemListViewBase::ownerWindow() const { return view ? Platform::pluginWindowHandle(view->window()) : nullptr; }

void DialogItemListViewBase::update()
{
    if (view)
        view->refresh();
}

DialogItemListViewBase::Item* DialogItemListViewBase::getItem(int32_t line) const
{
    if (!view || line < 0 || size_t(line) >= view->lines().size())
        throw System::Exception::make("Dialog::DialogItemListViewBase::getItem", "ListView_GetItem failed.");
    return itemList[size_t(view->lines()[size_t(line)])].get();
}

int32_t DialogItemListViewBase::getItemLine(const Item* item) const
{
    const int32_t index = indexOf(item);
    if (view && index >= 0) {
        const auto& lines = view->lines();
        const auto at = std::find(lines.begin(), lines.end(), index);
        if (at != lines.end())
            return int32_t(at - lines.begin());
    }
    throw System::Exception::make("Dialog::DialogItemListViewBase::getItemLine", "ListView_FindItem not found.");
}

void DialogItemListViewBase::moveItem(int32_t from, int32_t to)
{
    if (!view)
        return;
    std::vector<int32_t> lines = view->lines();
    const int32_t last = int32_t(lines.size()) - 1;
    from = std::clamp(from, 0, std::max(last, 0));
    to = std::clamp(to, 0, std::max(last, 0));
    if (from == to || lines.empty())
        return;
    // Neighbour by neighbour, as a user dragging it past each line would.
    for (int32_t i = from; i != to; i += (to > from ? 1 : -1))
        std::swap(lines[size_t(i)], lines[size_t(i + (to > from ? 1 : -1))]);
    view->setLines(std::move(lines));
}

void DialogItemListViewBase::selectLine(int32_t line)
{
    if (view)
        view->selectLine(line);
}

// The pointers are borrowed from itemList and show the order at the time of the call. Without a
// view the earlier contents stay.
void DialogItemListViewBase::updateItemViewList()
{
    if (!view)
        return;
    itemViewList.clear();
    for (int32_t index : view->lines())
        itemViewList.push_back(itemList[size_t(index)].get());
}

// Returns true when no edit is open any more. False means that the editor refused its value: the
// edit stays open, and callers stop what they were about to do.
bool DialogItemListViewBase::commitEdit()
{
    if (editLine < 0 || editColumn < 0)
        return true;
    DialogItem* editor = size_t(editColumn) < columns.size() ? columns[size_t(editColumn)].editor.get() : nullptr;
    if (!editor) {
        editLine = editColumn = -1;
        return true;
    }
    if (!editor->submit())
        return false;
    getItem(editLine)->storeEditor(editColumn, *editor);
    // Cleared before the editor is hidden: should hiding it raise a focus-lost message, notify
    // calls commitEdit again, and that call must find no open edit.
    editLine = editColumn = -1;
    if (editor->control)
        editor->control->setVisible(false);
    if (view) {
        view->refresh();
        view->focusDialog();
    }
    return true;
}

void DialogItemListViewBase::setFocus(int32_t line, int32_t column)
{
    DialogItem* editor = size_t(column) < columns.size() ? columns[size_t(column)].editor.get() : nullptr;
    if (!editor || !view)
        return;
    // The item fills the editor row, update carries that value into the control, and only then is
    // the control placed over the cell. The caller sets editLine and editColumn; without them
    // commitEdit would not store the value.
    getItem(line)->loadEditor(column, *editor);
    editor->update();
    if (editor->control)
        view->placeOver(*editor->control, line, column);
}

void DialogItemListViewBase::pressed(int32_t line, int32_t column, bool onCheckBox)
{
    // A press outside the lines still commits the open edit, and a refused edit swallows the
    // press. After that a check box goes before an editor and an editor before a drag, so a cell
    // in a column with an editor never starts a drag.
    if (!commitEdit() || line < 0)
        return;
    Item* item = getItem(line);
    if (checkBoxes && onCheckBox) {
        item->setChecked(!item->isChecked());
        view->refresh();
    } else if (size_t(column) < columns.size() && columns[size_t(column)].editor) {
        editLine = line;
        editColumn = column;
        setFocus(line, column);
    } else if (dragReorder) {
        dragItem = item;
        dragging = true;
        view->setPointer(Platform::ListView::Pointer::Drag);
    }
}

void DialogItemListViewBase::dragged(int32_t line)
{
    if (!dragging || !dragItem || line < 0)
        return;
    // The line is looked up afresh on each call because earlier calls of the same drag have
    // already moved the item.
    const int32_t from = getItemLine(dragItem);
    if (line != from) {
        moveItem(from, line);
        selectLine(line);
    }
}

void DialogItemListViewBase::hovered(int32_t line, int32_t column, bool onCheckBox)
{
    if (!view)
        return;
    // The hand says that a press here does something: a drag, a tick or an editor.
    const bool editable = size_t(column) < columns.size() && columns[size_t(column)].editor;
    // Follows the three cases that pressed acts on, so a change to one belongs in the other too.
    const bool active = line >= 0 && (dragReorder || (checkBoxes && onCheckBox) || editable);
    view->setPointer(active ? Platform::ListView::Pointer::Hand : Platform::ListView::Pointer::Default);
}

bool DialogItemListViewBase::notify(const DialogMessage& message)
{
    if (!message.from)
        return false;
    for (auto& column : columns) {
        DialogItem* editor = column.editor.get();
        if (!editor || editor->control != message.from)
            continue;
        // A hook that returns true consumes the message, and then even a lost focus does not
        // commit. After a commit the result is still false, so the message counts as not consumed.
        if (editor->hook && editor->hook(message))
            return true;
        // A dialog that has ended reads nothing back; its editor only loses the focus as it goes.
        if (message.code == Platform::DialogHost::kFocusLost && !message.from->host().ended())
            commitEdit();
        return false;
    }
    return false;
}

void DialogItemListViewBase::showContextMenu(int32_t line)
{
    if (contextEntries.empty())
        return;
    // Set before the callback runs, so that onContextMenu can enable or grey entries for this
    // item; null stands for a menu opened outside the lines.
    contextItem = line >= 0 ? getItem(line) : nullptr;
    if (onContextMenu)
        onContextMenu();
    contextMenu.show();
}

void DialogItemListViewBase::runContextEntry(const std::u16string& text)
{
    for (const auto& entry : contextEntries)
        if (entry.text == text) {
            // The callback runs first, as it does before the popup, so the enabled state read
            // below fits the current contextItem.
            if (onContextMenu)
                onContextMenu();
            // A greyed entry cannot be chosen.
            if (!Window::BaseMenu::isEnabled(entry.item)) {
                System::Log::infoWide(kPlace, u"automation context menu entry greyed [" + text + u"]");
                return;
            }
            entry.action();
            return;
        }
    System::Log::warnWide(kPlace, u"automation context menu entry not found [" + text + u"]");
}

void DialogItemListViewBase::sortByColumn(int32_t column)
{
    if (!commitEdit() || !view || column < 0 || size_t(column) >= columns.size())
        return;
    // The flag holds the direction of the next sort: a column that starts ascending sorts upwards
    // on the first click and downwards on the second.
    const bool ascending = columns[size_t(column)].ascending;
    std::vector<int32_t> lines = view->lines();
    // The texts once per line: getText's pointer lasts only until the next call.
    std::vector<std::u16string> texts(itemList.size());
    for (int32_t index : lines) {
        const char16_t* text = itemList[size_t(index)]->getText(column);
        // Stored by item index rather than by line, because the comparison in sortLines looks
        // texts up with the values it is sorting.
        texts[size_t(index)] = text ? text : u"";
    }
    view->setLines(sortLines(std::move(lines), texts, ascending));
    columns[size_t(column)].ascending = !ascending;
}

std::vector<int32_t> DialogItemListViewBase::sortLines(std::vector<int32_t> lines,
    const std::vector<std::u16string>& texts, bool ascending)
{
    // Descending order turns the comparison round instead of reversing the result, so lines with
    // equal texts keep their order in both directions. Equal texts must compare false both ways,
    // as stable_sort requires.
    std::stable_sort(lines.begin(), lines.end(), [&](int32_t a, int32_t b) {
        const int order = System::compareName(texts[size_t(a)], texts[size_t(b)]);
        return ascending ? order < 0 : order > 0;
    });
    return lines;
}

std::u16string DialogItemListViewBase::shownLines() const
{
    std::u16string shown;
    if (!view)
        return shown;
    // Follows the order on screen. A ticked line with two columns reads "[x] name", a tab and the
    // second text; lines are joined by newlines.
    for (int32_t index : view->lines()) {
        Item& item = *itemList[size_t(index)];
        std::u16string line = checkBoxes ? (item.isChecked() ? u"[x] " : u"[ ] ") : u"";
        for (size_t c = 0; c < columns.size(); ++c) {
            const char16_t* text = item.getText(int32_t(c));
            line += (c ? u"\t" : u"") + std::u16string(text ? text : u"");
        }
        shown += (shown.empty() ? u"" : u"\n") + line;
    }
    return shown;
}

void DialogItemListViewBase::answerList(const Platform::AutomationListOp& op)
{
    if (!view)
        return;
    // Sorting comes before anything that uses op.line, so the line number refers to the sorted
    // order. A line that is not found ends the operation with the sort already done.
    if (op.sort >= 0)
        sortByColumn(op.sort);
    if (op.scroll)
        view->scrollSideways(op.scroll);
    if (op.line >= 0 && size_t(op.line) >= view->lines().size()) {
        System::Log::warn(kPlace, "automation list line %d not found", op.line);
        return;
    }
    if (op.line >= 0)
        selectLine(op.line);
    if (op.check && op.line >= 0 && checkBoxes) {
        Item* item = getItem(op.line);
        // pressed toggles the check, so it is called only when the state differs from the one
        // asked for.
        if (item->isChecked() != *op.check)
            pressed(op.line, 0, true);
    }
    // Automation edits column 1 only; a list with fewer columns, or without an editor there, skips
    // the editing steps.
    DialogItem* editor = columns.size() > 1 ? columns[1].editor.get() : nullptr;
    if (!op.set.empty() && op.line >= 0 && editor) {
        // Opens the cell, answers and commits in one go, through the same path as a user's press.
        // A refused value leaves the editor open and its reason is logged.
        pressed(op.line, 1, false);
        editor->answer(op.set);
        if (!commitEdit())
            System::Log::infoWide("Dialog::DialogTemplate",
                u"automation refused [list] " + DialogItem::lastRefusal());
    }
    // Unlike a set, this leaves the editor open without a commit, so that typed text and a
    // following key reach it.
    if ((op.edit || !op.type.empty()) && op.line >= 0 && editor)
        pressed(op.line, 1, false);
    if (!op.type.empty() && editor && editLine >= 0)
        editor->answer(op.type);
    // The key goes where the user's would: to the open editor, which has the focus.
    if (!op.key.empty() && editor && editor->control && editLine >= 0
        && !Platform::pressKey(editor->control->widget(), op.key))
        System::Log::warnWide(kPlace, u"automation key not known [" + op.key + u"]");
    if (!op.menu.empty()) {
        // Takes the place of showContextMenu, which is not called here: the entry's action and
        // onContextMenu find their item in contextItem, null when no line was given.
        contextItem = op.line >= 0 ? getItem(op.line) : nullptr;
        runContextEntry(op.menu);
    }
    view->refresh();
}

} // namespace Dialog
