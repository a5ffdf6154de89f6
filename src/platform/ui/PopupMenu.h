#pragma once
// Every popup menu of the program runs one way: it opens at the pointer over the window that
// has the user's input, the on-close function runs when it closes, then the chosen entry's
// action. While it is open and while that action runs the popup state says so, with the
// point where it opened (a dialog the action opens is placed there), and afterwards a key
// hold whose key was released while the menu had the keyboard is ended. Automation runs
// never open it (nobody could choose) unless a screen test asks for real menus.
#include <functional>
#include <string>
#include <vector>

class QWidget;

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

// Set while a popup menu is open and while the action chosen from it runs; the desktop point
// where the last one opened.
struct PopupState {
    bool active = false;
    int x = 0, y = 0;
};
const PopupState& popupState();

// Runs after every popup menu (the window layer ends a released key hold there).
void setPopupClosedHook(std::function<void()> hook);

// One popup menu opened at a desktop point (the pointer's). track shows it over the owner and
// returns the chosen entry's action (empty: none chosen); the action runs after onClose, as a
// user's action: what it throws is shown and the program goes on, the state cleared.
void runPopup(int screenX, int screenY, const std::function<std::function<void()>(QWidget* owner)>& track,
    const std::function<void()>& onClose = {});

// The entries as a popup menu at a desktop point; the chosen entry's action runs as runPopup's.
void runPopupMenu(const std::vector<PopupEntry>& entries, int screenX, int screenY,
    const std::function<void()>& onClose = {});

// One level of choices at the pointer; the index of the chosen item, or -1. checked: the item
// shown with a radio mark (-1: none).
int showChoiceMenu(const std::vector<std::u16string>& items, int checked = -1);

} // namespace Platform
