#include "component/EffectTextSettingMenus.h"

#include "effect/EffectService.h"
#include "media/Direct2DService.h"
#include "window/Menu.h"

namespace Component {

void showPresetColourMenu(const std::function<void(float r, float g, float b)>& chosen)
{
    Window::PopupMenu menu;
    if (auto* effects = Effect::EffectService::get())
        for (Effect::PresetColorDefine* preset : effects->palettes().getPresetColorList()) {
            const auto colour = preset->getColour();
            menu.insertItem(Window::menuLiteral(preset->getName()), [chosen, colour] { chosen(colour[0], colour[1], colour[2]); });
        }
    menu.show();
}

void showFontMenu(const std::u16string& current, const std::function<void(const std::u16string& name)>& chosen)
{
    Window::PopupMenu menu;
    if (auto* d2d = Media::Direct2DService::get())
        for (Media::FontDefine* font : d2d->fontManager().getFontListByName()) {
            if (font->hide != 0 && font->familyName != current)
                continue;
            const std::u16string name = font->familyName;
            menu.insertItem(Window::menuLiteral(name), [chosen, name] { chosen(name); });
        }
    menu.show();
}

} // namespace Component
