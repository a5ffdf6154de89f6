#pragma once
// The File menu: the project's life (new, open, close, recent and backed-up projects, save,
// save as, exit) and the exports of the output writers.
#include <functional>
#include <string>
#include <vector>

#include "menu/MenuBase.h"

namespace Menu {

class FileMenu : public MenuBase {
public:
    // Entries that general plugins add to "インポート" and "エクスポート".
    struct PluginEntries {
        std::vector<std::u16string> names;
        std::function<void(int32_t index)> run;
    };

    explicit FileMenu(Window::WindowMenuManager& bar) : MenuBase(bar, Window::WindowMenuManager::kFile) {}
    void initialize() override;

    // Asks to discard, then the project to open; cancelling leaves the project as it is.
    static void openProject();

    PluginEntries imports;
    PluginEntries exports;
};

} // namespace Menu
