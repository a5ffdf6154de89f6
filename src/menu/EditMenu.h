#pragma once
// The Edit menu: frame moves, the object commands of the timeline, the frame range, stepping
// the focus through objects, undo and redo, and discarding the media caches.
#include "menu/MenuBase.h"

namespace Menu {

class EditMenu : public MenuBase {
public:
    explicit EditMenu(Window::WindowMenuManager& bar) : MenuBase(bar, Window::WindowMenuManager::kEdit) {}
    void initialize() override;

    // The commands that need no menu (tests and other callers reach them here).
    static void moveCustom(int32_t which, int32_t direction);
    static void setRangeStart();
    static void setRangeEnd();
    static void clearRange();
    static void cycleFocus();
    static void selectNeighbour(int32_t direction);
    static void toggleShown();
    static void discardCaches();
};

} // namespace Menu
