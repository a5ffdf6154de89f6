#pragma once
// What the context-menu builders (the edit service's and the popup builders of the menu
// layer) need of a popup menu. The window layer's menus and the panes' entry lists implement
// it; they translate the texts as they insert them, so the builders pass the program's own
// untranslated texts.
#include <functional>
#include <string>

namespace Edit {

class MenuTarget {
public:
    virtual ~MenuTarget() = default;
    // Appends a text item whose action runs when it is chosen; returns the item's id.
    virtual int insertItem(const std::u16string& text, std::function<void()> action) = 0;
    virtual void insertSeparator() = 0;
    // Greys (false) or enables an item appended before.
    virtual void enableItem(int item, bool enable) = 0;
    // A submenu appended at the end under the caption, owned by this menu: it lives as long
    // as the menu, so a builder may hand it out after its own scope ended.
    virtual MenuTarget& insertSubMenu(const std::u16string& caption) = 0;
    // Gives an item appended before the radio look, with its mark set or cleared.
    virtual void setRadioCheck(int item, bool checked) = 0;
    // The same for this submenu's own entry in the menu that holds it (nothing for a top menu).
    virtual void setEntryRadioCheck(bool checked) = 0;
};

} // namespace Edit
