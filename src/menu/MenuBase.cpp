/*
 * Turns texts, actions and conditions into items of one top-level menu. Each action is wrapped by
 * guarded before it reaches the menu, then finishItem attaches the optional handlers and the
 * shortcut. Submenu items are inserted into their submenu but register their shortcut with the
 * owner's top-level menu.
 */
#include "menu/MenuBase.h"

#include "dialog/MessageBox.h"

namespace Menu {

MenuBase::MenuBase(Window::WindowMenuManager& menuBar, int32_t index) : bar(menuBar), menu(menuBar.menu(index)) {}

std::function<void()> MenuBase::guarded(std::function<void()> action)
{
    return [action = std::move(action)] {
        try {
            action();
        } catch (const std::exception& e) {
            Dialog::showException(e);
        }
    };
}

void MenuBase::finishItem(const Window::MenuItem& item, int32_t defaultKey, Condition enabled, Condition checked)
{
    if (enabled)
        bar.setEnableHandler(item, std::move(enabled));
    if (checked)
        bar.setCheckHandler(item, std::move(checked));
    // Only -1 skips this; 0 still registers the item, as a command without a default key.
    if (defaultKey != kNoShortcut)
        menu.registerShortcut(item, defaultKey);
}

Window::MenuItem MenuBase::addItem(const std::u16string& text, std::function<void()> action, int32_t defaultKey,
    Condition enabled, Condition checked)
{
    Window::MenuItem item = menu.insertItem(text, guarded(std::move(action)));
    finishItem(item, defaultKey, std::move(enabled), std::move(checked));
    return item;
}

Window::MenuItem MenuBase::Submenu::add(const std::u16string& text, std::function<void()> action,
    int32_t defaultKey, Condition enabled, Condition checked)
{
    Window::MenuItem item = menu.insertItem(text, guarded(std::move(action)));
    // Set before finishItem, since the shortcut registered there is named by the item's text.
    owner.menu.setUntranslated(item, text);
    owner.finishItem(item, defaultKey, std::move(enabled), std::move(checked));
    return item;
}

Window::BaseMenu& MenuBase::addSubmenu(const std::u16string& caption) { return menu.addSubMenu(caption); }

void MenuBase::addItemList(const std::u16string& caption, int32_t count, std::function<void(int32_t)> select,
    std::function<std::vector<std::u16string>()> texts, bool live)
{
    Window::BaseMenu& submenu = addSubmenu(caption);
    // The inner guard may capture by reference because it is called at once, while select and
    // index still exist.
    auto& list = bar.addItemList(submenu, count,
        [select = std::move(select)](int32_t index) { guarded([&] { select(index); })(); }, std::move(texts));
    // The items of a live list change with its texts, so a key could not stay tied to one of them.
    if (!live)
        list.registerShortcuts(bar, menu);
}

} // namespace Menu
