#pragma once
// A popup menu run at once: the entries are shown at a desktop point, the chosen entry's
// action runs after the menu closed. Automation runs never open it (nobody could choose).
#include <functional>
#include <string>
#include <vector>

namespace Platform {

struct PopupEntry {
    std::u16string text;
    bool separator = false;
    bool checked = false;
    bool radio = false;
    bool enabled = true;
    std::function<void()> action;
    std::vector<PopupEntry> submenu;

    static PopupEntry line() { PopupEntry e; e.separator = true; return e; }
};

void runPopupMenu(const std::vector<PopupEntry>& entries, int screenX, int screenY);

} // namespace Platform
