#pragma once
// Automation's view of a menu bar: items by the labels the user sees (no mnemonic marks,
// no key text), chosen as a click would choose them, and a menu's items as one line each.
#include <string>
#include <vector>

class QWidget;

namespace Platform {

enum class MenuPathResult { Chosen, NotFound, Disabled };

// Follows the labels from the bar through its submenus and triggers the last item.
MenuPathResult chooseMenuPath(QWidget* bar, const std::vector<std::u16string>& labels);
// The items of the menu the labels name: "text\tkey", " (checked)", " (greyed)", "-".
// False when the labels name no menu.
bool describeMenu(QWidget* bar, const std::vector<std::u16string>& labels, std::vector<std::u16string>& lines);
// A key with modifiers ("Ctrl+Shift+S") pressed and released on a window; false when the
// text names no key.
bool pressKey(QWidget* window, const std::u16string& key);
// A label as shown: "&&" is "&", a single "&" disappears, the key text after a tab is cut.
std::u16string shownLabel(const std::u16string& text);

} // namespace Platform
