#pragma once
// The Etc menu: plugin and script information, the program's data folders opened in the
// desktop's file manager, the web page and the version box. None of its items is a keyboard
// command.
#include <array>
#include <string>
#include <vector>

#include "menu/MenuBase.h"

namespace Menu {

class EtcMenu : public MenuBase {
public:
    explicit EtcMenu(Window::WindowMenuManager& bar) : MenuBase(bar, Window::WindowMenuManager::kEtc) {}
    void initialize() override;

    // Opens the folder a file-name variable names ("%Script%") with xdg-open; a folder that
    // does not exist is reported in the log and nothing starts. False when nothing started.
    static bool openFolder(const std::u16string& variable);
    // Opens the "WebPage" address of system.conf; only an https address is opened.
    static bool openWebPage();
    // The information texts of the loaded plugins with their kind.
    static void showPluginInformation();
    // The script effects and movements of the user's script folder: the information text
    // (the name without one) and the kind.
    static std::vector<std::array<std::u16string, 2>> scriptInformationRows();
    static void showScriptInformation();
};

} // namespace Menu
