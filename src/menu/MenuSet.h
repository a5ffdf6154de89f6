#pragma once
// The five main menus over the main window's menu bar, built after the last pane in the
// order File, Edit, Display, Setting, Etc, and built again from scratch after a language
// switch.
#include <memory>
#include <vector>

#include "menu/MenuBase.h"

namespace Menu {

class FileMenu;

class MenuSet {
public:
    MenuSet();
    ~MenuSet();
    MenuSet(const MenuSet&) = delete;
    MenuSet& operator=(const MenuSet&) = delete;

    Window::WindowMenuManager& bar() { return *menuBar; }
    FileMenu& fileMenu() { return *file; }

private:
    std::unique_ptr<Window::WindowMenuManager> menuBar;
    FileMenu* file = nullptr;
    std::vector<std::unique_ptr<MenuBase>> menus;
    int languageHandler = 0;
};

} // namespace Menu
