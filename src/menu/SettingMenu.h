#pragma once
// The Setting menu: each item opens one settings dialog. Every item is a keyboard command
// without a default key.
#include "menu/MenuBase.h"

namespace Menu {

class SettingMenu : public MenuBase {
public:
    explicit SettingMenu(Window::WindowMenuManager& bar) : MenuBase(bar, Window::WindowMenuManager::kSetting) {}
    void initialize() override;
};

} // namespace Menu
