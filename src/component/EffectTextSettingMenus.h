#pragma once
// The completion menus of the text window's tag fields, built for showing at the pointer:
// the preset colours and the fonts. The chosen entry's value is handed on after the menu
// closed.
#include <functional>
#include <memory>
#include <string>

namespace Window {
class PopupMenu;
}

namespace Component {

std::shared_ptr<Window::PopupMenu> presetColourMenu(std::function<void(float r, float g, float b)> chosen);
// current: the font name shown as the marked one.
std::shared_ptr<Window::PopupMenu> fontMenu(const std::u16string& current,
    std::function<void(const std::u16string& name)> chosen);

} // namespace Component
