#pragma once
// The base of the five main menus: one top-level submenu of the menu bar that initialize
// fills. Every action runs guarded: an exception it throws is shown in the exception box
// and the program goes on.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "window/WindowMenuManager.h"

namespace Menu {

class MenuBase {
public:
    MenuBase(Window::WindowMenuManager& bar, int32_t index);
    virtual ~MenuBase() = default;
    MenuBase(const MenuBase&) = delete;
    MenuBase& operator=(const MenuBase&) = delete;

    // Appends the menu's items (at start and after each language switch).
    virtual void initialize() = 0;

    // A command that reports its exception instead of passing it on.
    static std::function<void()> guarded(std::function<void()> action);

protected:
    static constexpr int32_t kNoShortcut = -1;
    using Condition = std::function<bool()>;

    // A submenu whose items are keyboard commands of this menu, named by the menu's caption
    // and the item's text as the items of the menu itself are.
    class Submenu {
    public:
        Submenu(MenuBase& owner, const std::u16string& caption) : owner(owner), menu(owner.addSubmenu(caption)) {}
        Window::MenuItem add(const std::u16string& text, std::function<void()> action, int32_t defaultKey,
            Condition enabled = {}, Condition checked = {});
        void separator() { menu.insertSeparator(); }

    private:
        MenuBase& owner;
        Window::BaseMenu& menu;
    };

    // An item; defaultKey >= 0 makes it a keyboard command (0: without a default key). The
    // conditions, when given, are read whenever a menu of the bar opens.
    Window::MenuItem addItem(const std::u16string& text, std::function<void()> action, int32_t defaultKey,
        Condition enabled = {}, Condition checked = {});
    void addSeparator() { menu.insertSeparator(); }
    // A submenu, kept until the menu's items are taken out (the next initialize).
    Window::BaseMenu& addSubmenu(const std::u16string& caption);
    // A submenu whose items come from `texts`: live ones are read again whenever a menu of
    // the bar opens and shown numbered; fixed ones are keyboard commands without keys.
    void addItemList(const std::u16string& caption, int32_t count, std::function<void(int32_t)> select,
        std::function<std::vector<std::u16string>()> texts, bool live);

    Window::WindowMenuManager& bar;
    Window::WindowMenu& menu;

private:
    void finishItem(const Window::MenuItem& item, int32_t defaultKey, Condition enabled, Condition checked);
};

} // namespace Menu
