#pragma once
// What the edit service's context-menu builders need of a popup menu. The window layer's
// menus implement it; they translate the texts as they insert them, so the builders pass
// the program's own untranslated texts.
#include <functional>
#include <string>

namespace Edit {

class MenuTarget {
public:
    virtual ~MenuTarget() = default;
    // Appends a text item whose action runs when it is chosen; returns its command id.
    virtual int insertItem(const std::u16string& text, std::function<void()> action) = 0;
    virtual void insertSeparator() = 0;
    // Greys (false) or enables an item appended before.
    virtual void enableItem(int command, bool enable) = 0;
};

} // namespace Edit
