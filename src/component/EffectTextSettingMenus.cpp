/*
 * Each function fills a new popup menu through a target that wraps it, then hands the menu back
 * unshown; picking an entry passes plain values to the caller's callback.
 */
#include "component/EffectTextSettingMenus.h"

#include "effect/PresetColorDefine.h"
#include "media/FontDefine.h"
#include "menu/PopupMenuBuilder.h"
#include "window/Menu.h"

namespace Component {

std::shared_ptr<Window::PopupMenu> presetColourMenu(std::function<void(float r, float g, float b)> chosen)
{
    auto menu = std::make_shared<Window::PopupMenu>();
    Window::BaseMenuTarget target(*menu);
    // The callback moves into the entry handler, so it outlives this call.
    Menu::buildPresetColorMenu(target, [chosen = std::move(chosen)](Effect::PresetColorDefine& preset) {
        const auto& colour = preset.getColour();
        chosen(colour[0], colour[1], colour[2]);
    });
    return menu;
}

std::shared_ptr<Window::PopupMenu> fontMenu(const std::u16string& current,
    std::function<void(const std::u16string& name)> chosen)
{
    auto menu = std::make_shared<Window::PopupMenu>();
    Window::BaseMenuTarget target(*menu);
    // The family name is passed on, not the font object.
    Menu::buildFontMenu(target, current, [chosen = std::move(chosen)](Media::FontDefine& font) { chosen(font.familyName); });
    return menu;
}

} // namespace Component
