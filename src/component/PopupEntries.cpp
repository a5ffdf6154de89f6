/*
 * Builds popup menus as plain vectors of entries and shows them at the cursor. EntryMenuTarget
 * lets code that knows only the Edit::MenuTarget interface fill such a vector, with a child target
 * for each submenu. Items are addressed by their index in their own list, so entries may be
 * appended but not removed or reordered while a target is in use.
 */
#include "component/PopupEntries.h"

#include "platform/ui/PopupMenu.h"
#include "platform/ui/TopWindow.h"
#include "window/Menu.h"

namespace Component {

Window::MenuEntry menuItem(const std::u16string& text, std::function<void()> action, bool enabled)
{
    Window::MenuEntry e;
    e.text = Window::menuText(text);
    e.action = std::move(action);
    e.enabled = enabled;
    return e;
}

Window::MenuEntry checkItem(const std::u16string& text, bool checked, std::function<void()> action)
{
    Window::MenuEntry e = menuItem(text, std::move(action));
    e.checked = checked;
    return e;
}

std::vector<Window::MenuEntry> builtEntries(const std::function<void(Edit::MenuTarget&)>& build)
{
    std::vector<Window::MenuEntry> entries;
    // The target refers to the local vector and ends with this call, so build must not keep it or
    // a submenu target obtained from it.
    EntryMenuTarget target(entries);
    build(target);
    return entries;
}

void showPopup(const std::vector<Window::MenuEntry>& entries)
{
    int x = 0, y = 0;
    Platform::cursorPosition(x, y);
    Platform::runPopupMenu(entries, x, y);
}

// The list is looked up through the parents on every call instead of being remembered, because
// appending to a parent's vector can move its entries. A submenu at index 2 of the top list
// resolves to that list's entry 2 and its submenu.
std::vector<Window::MenuEntry>& EntryMenuTarget::entries()
{
    return parent ? parent->entries()[index].submenu : *top;
}

// Null for an index outside the list, which the callers ignore. The pointer holds only until the
// next insertion.
Window::MenuEntry* EntryMenuTarget::find(int item)
{
    std::vector<Window::MenuEntry>& list = entries();
    return item >= 0 && size_t(item) < list.size() ? &list[size_t(item)] : nullptr;
}

int EntryMenuTarget::insertItem(const std::u16string& text, std::function<void()> action)
{
    std::vector<Window::MenuEntry>& list = entries();
    list.push_back(menuItem(text, std::move(action)));
    return int(list.size()) - 1;
}

void EntryMenuTarget::insertSeparator() { entries().push_back(Window::MenuEntry::line()); }

void EntryMenuTarget::enableItem(int item, bool enable)
{
    if (Window::MenuEntry* e = find(item))
        e->enabled = enable;
}

Edit::MenuTarget& EntryMenuTarget::insertSubMenu(const std::u16string& caption)
{
    std::vector<Window::MenuEntry>& list = entries();
    list.push_back(menuItem(caption, {}));
    // The child stores the position of the entry just added. It is owned by this target, so the
    // returned reference lives no longer than the target does.
    children.push_back(std::unique_ptr<EntryMenuTarget>(new EntryMenuTarget(*this, list.size() - 1)));
    return *children.back();
}

void EntryMenuTarget::setRadioCheck(int item, bool checked)
{
    if (Window::MenuEntry* e = find(item)) {
        e->radio = true;
        e->checked = checked;
    }
}

void EntryMenuTarget::setEntryRadioCheck(bool checked)
{
    // The mark belongs to the entry that opens this submenu, which lies in the parent's list. The
    // top target has no such entry and does nothing.
    if (parent)
        parent->setRadioCheck(int(index), checked);
}

} // namespace Component
