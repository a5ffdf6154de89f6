#include "menu/MenuSet.h"

#include "menu/FileMenu.h"
#include "system/TranslateService.h"
#include "window/WindowService.h"

namespace Menu {

MenuSet::MenuSet() : menuBar(std::make_unique<Window::WindowMenuManager>())
{
    auto fileMenu = std::make_unique<FileMenu>(*menuBar);
    file = fileMenu.get();
    menus.push_back(std::move(fileMenu));
    // The Edit, Display, Setting and Etc menus keep their empty top-level entries until
    // they are filled.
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
    Translate::TranslateService::removeLanguageChangedHandler(languageHandler);
    menus.clear();
    menuBar.reset();
}

} // namespace Menu
