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

std::vector<Window::MenuEntry> builtEntries(const std::function<void(Window::BaseMenu&)>& build)
{
    auto popup = std::make_shared<Window::PopupMenu>();
    build(*popup);
    return Window::popupEntries(popup);
}

void showPopup(const std::vector<Window::MenuEntry>& entries)
{
    int x = 0, y = 0;
    Platform::cursorPosition(x, y);
    Platform::runPopupMenu(entries, x, y);
}

int EntryMenuTarget::insertItem(const std::u16string& text, std::function<void()> action)
{
    entries.push_back(menuItem(text, std::move(action)));
    return int(entries.size()) - 1;
}

void EntryMenuTarget::insertSeparator() { entries.push_back(Window::MenuEntry::line()); }

void EntryMenuTarget::enableItem(int command, bool enable)
{
    if (command >= 0 && size_t(command) < entries.size())
        entries[size_t(command)].enabled = enable;
}

} // namespace Component
