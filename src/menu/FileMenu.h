#pragma once
// The File menu: the project's life (new, open, close, recent and backed-up projects, save,
// save as, exit), the exports of the output writers and the import and export entries of
// general plugins.
#include <functional>
#include <string>
#include <vector>

#include "menu/MenuBase.h"

namespace Menu {

class FileMenu : public MenuBase {
public:
    explicit FileMenu(Window::WindowMenuManager& bar) : MenuBase(bar, Window::WindowMenuManager::kFile) {}
    void initialize() override;

    // Asks to discard, then the project to open; cancelling leaves the project as it is.
    static void openProject();
};

} // namespace Menu
