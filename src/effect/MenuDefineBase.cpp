/*
 * Ties a menu entry's label, order and hide flag to its settings section, so changes made through
 * the setters reach the document only at destruction.
 */
#include "effect/MenuDefineBase.h"

#include <stdexcept>

#include "effect/SafeName.h"
#include "system/Log.h"
#include "system/Text.h"

namespace Menu {

// The parameter hides the member of the same name, so this->order is what binds the setting to the
// field.
MenuDefineBase::MenuDefineBase(const char* base, std::u16string_view key, std::u16string category, int32_t order,
    bool visible)
    : section(std::string(base) + "." + System::WideToUtf8(key)), document(System::Config::acquireUserDocument()),
      values(section.c_str()), category(std::move(category)), order(order), hide(visible ? 0 : 1),
      labelValue(values, "label", &label, u""), orderValue(values, "order", &this->order, order),
      hideValue(values, "hide", &hide, visible ? 0 : 1)
{
    // Throwing here means the destructor never runs, so nothing is saved under a bad name.
    if (!Effect::SafeName::isSectionName(key))
        throw std::invalid_argument("menu entry name cannot be stored: " + System::WideToUtf8(key));
    loadedSection = document->hasSection(section);
    values.load(*document);
}

MenuDefineBase::~MenuDefineBase()
{
    // An exception leaving a destructor would terminate the program, so a failed save is only
    // logged.
    try {
        values.save(*document);
    } catch (const std::exception& e) {
        System::Log::warn("Menu::MenuDefineBase::~MenuDefineBase", "menu settings not kept. (%s)", e.what());
    }
}

// By default this is the entry's name, not the user's submenu label from getMenuLabel().
std::u16string MenuDefineBase::getLabel() const
{
    return getName();
}

} // namespace Menu
