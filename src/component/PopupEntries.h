#pragma once
// The timeline's popup menus are lists of entries; these helpers build them with the
// program's texts (translated through the "Menu" table) and hand them to the edit service's
// menu builders, which know only the menu target interface.
#include <functional>
#include <string>
#include <vector>

#include "edit/MenuTarget.h"
#include "window/WindowClient.h"

namespace Window {
class BaseMenu;
}

namespace Component {

Window::MenuEntry menuItem(const std::u16string& text, std::function<void()> action, bool enabled = true);
Window::MenuEntry checkItem(const std::u16string& text, bool checked, std::function<void()> action);
// The entries of a popup filled by one of the menu builders (a throwaway popup menu, kept
// alive by the entries' actions), for composing with the pane's own entries.
std::vector<Window::MenuEntry> builtEntries(const std::function<void(Window::BaseMenu&)>& build);
// Opens the entries at the mouse pointer; the chosen action runs after the menu closed.
void showPopup(const std::vector<Window::MenuEntry>& entries);

// The edit service's builders append to an entry list through this.
class EntryMenuTarget : public Edit::MenuTarget {
public:
    explicit EntryMenuTarget(std::vector<Window::MenuEntry>& entries) : entries(entries) {}
    int insertItem(const std::u16string& text, std::function<void()> action) override;
    void insertSeparator() override;
    void enableItem(int command, bool enable) override;

private:
    std::vector<Window::MenuEntry>& entries;
};

} // namespace Component
