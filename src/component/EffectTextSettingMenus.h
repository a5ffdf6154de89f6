#pragma once
// The completion menus of the text window's tag fields: the preset colours and the fonts,
// shown at the pointer; the chosen entry's value is handed on after the menu closed.
#include <functional>
#include <string>

namespace Component {

void showPresetColourMenu(const std::function<void(float r, float g, float b)>& chosen);
// current: the font name shown as the marked one.
void showFontMenu(const std::u16string& current, const std::function<void(const std::u16string& name)>& chosen);

} // namespace Component
