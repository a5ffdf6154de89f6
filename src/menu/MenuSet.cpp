/*
 * Owns the menu bar and the five menus, and connects them to the main window and to language
 * changes. The constructor creates the menus, builds them through the same callback the bar keeps
 * for rebuilding, and then attaches the bar if a main window exists.
 */
#include "menu/MenuSet.h"

#include "menu/DisplayMenu.h"
#include "menu/EditMenu.h"
#include "menu/EtcMenu.h"
#include "menu/FileMenu.h"
#include "menu/SettingMenu.h"
#include "system/TranslateService.h"
#include "window/WindowService.h"

namespace Menu {

MenuSet::MenuSet() : menuBar(std::make_unique<Window::WindowMenuManager>())
{
    auto fileMenu = std::make_unique<FileMenu>(*menuBar);
    // Taken before the move, because the vector holds the menu only as a MenuBase.
    file = fileMenu.get();
    menus.push_back(std::move(fileMenu));
    menus.push_back(std::make_unique<EditMenu>(*menuBar));
    menus.push_back(std::make_unique<DisplayMenu>(*menuBar));
    menus.push_back(std::make_unique<SettingMenu>(*menuBar));
    menus.push_back(std::make_unique<EtcMenu>(*menuBar));
    menuBar->buildMenus = [this](Window::WindowMenuManager&) {
        for (auto& menu : menus)
            menu->initialize();
    };
    menuBar->buildMenus(*menuBar);
    if (auto* window = Window::WindowService::get(); window && window->mainWindowHandle())
        menuBar->setWindowMenu(*window->mainWindowHandle());
    languageHandler = Translate::TranslateService::addLanguageChangedHandler([this] { menuBar->languageChanged(); });
}

MenuSet::~MenuSet()
{
    // The handler uses menuBar, so it goes first; the menus hold references into the bar and must
    // go before it.
    Translate::TranslateService::removeLanguageChangedHandler(languageHandler);
    menus.clear();
    menuBar.reset();
}

} // namespace Menu
