#pragma once
// The timeline's popup menus are lists of entries; these helpers build them with the
// program's texts (translated through the "Menu" table) and hand them to the edit service's
// menu builders, which know only the menu target interface.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "edit/MenuTarget.h"
#include "window/WindowClient.h"

namespace Component {

Window::MenuEntry menuItem(const std::u16string& text, std::function<void()> action, bool enabled = true);
Window::MenuEntry checkItem(const std::u16string& text, bool checked, std::function<void()> action);
// The entries one of the menu builders fills, for composing with the pane's own entries.
std::vector<Window::MenuEntry> builtEntries(const std::function<void(Edit::MenuTarget&)>& build);
// Opens the entries at the mouse pointer; the chosen action runs after the menu closed.
void showPopup(const std::vector<Window::MenuEntry>& entries);

// The menu builders append to an entry list through this; an item's id is its index in its
// own list. A submenu target reaches its list through its parent's each time, as the parent
// list may move while it grows.
class EntryMenuTarget : public Edit::MenuTarget {
public:
    explicit EntryMenuTarget(std::vector<Window::MenuEntry>& entries) : top(&entries) {}
    int insertItem(const std::u16string& text, std::function<void()> action) override;
    void insertSeparator() override;
    void enableItem(int item, bool enable) override;
    Edit::MenuTarget& insertSubMenu(const std::u16string& caption) override;
    void setRadioCheck(int item, bool checked) override;
    void setEntryRadioCheck(bool checked) override;

private:
    EntryMenuTarget(EntryMenuTarget& parent, size_t index) : parent(&parent), index(index) {}
    std::vector<Window::MenuEntry>& entries();
    Window::MenuEntry* find(int item);

    std::vector<Window::MenuEntry>* top = nullptr;
    EntryMenuTarget* parent = nullptr;
    size_t index = 0;
    std::vector<std::unique_ptr<EntryMenuTarget>> children;
};

} // namespace Component
