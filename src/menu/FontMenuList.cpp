/*
 * Gives each font a menu entry and copies the entry's label, order and hide flag into the font.
 * The constructor does this once per font, and applyToFonts repeats it after edits. getList
 * follows the font manager's order, so an edited order can show there only after applyToFonts.
 */
#include "menu/FontMenuList.h"

#include <exception>

#include "media/FontDefine.h"
#include "media/FontManager.h"
#include "system/Log.h"

namespace Menu {

FontMenuDefine::FontMenuDefine(Media::FontDefine& font)
    : MenuDefineBase(Media::FontDefine::kSection, font.key, u"", font.order, font.hide == 0), font(font)
{
    applyToFont();
}

const std::u16string& FontMenuDefine::getName() const { return font.familyName; }

void FontMenuDefine::applyToFont() const
{
    font.label = getMenuLabel();
    font.order = getOrder();
    font.hide = isHidden() ? 1 : 0;
}

FontMenuList::FontMenuList(Media::FontManager& fonts) : fonts(fonts)
{
    for (Media::FontDefine* font : fonts.getFontList()) {
        try {
            // If the constructor throws, neither container gets the font, so they stay in step.
            // The raw pointer in byFont survives growth of the vector, which moves only the
            // unique_ptrs.
            entries.push_back(std::make_unique<FontMenuDefine>(*font));
            byFont.emplace(font, entries.back().get());
        } catch (const std::exception& e) {
            System::Log::warn("Menu::FontMenuList", "font menu settings not kept. (%s)", e.what());
        }
    }
}

std::vector<MenuDefineBase*> FontMenuList::getList() const
{
    // The fonts' order decides (their registry sorts equal orders by name).
    std::vector<MenuDefineBase*> list;
    for (Media::FontDefine* font : fonts.getFontList())
        if (auto it = byFont.find(font); it != byFont.end())
            list.push_back(it->second);
    return list;
}

void FontMenuList::applyToFonts() const
{
    for (const auto& entry : entries)
        entry->applyToFont();
}

} // namespace Menu
