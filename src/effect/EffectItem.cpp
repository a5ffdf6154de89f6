/*
 * Supplies what an item kind gets when it overrides nothing: older text forms go to its own
 * fromString, it has no file path, and its control comes from one factory shared by the whole
 * program.
 */
#include "effect/EffectItem.h"

#include "system/Exception.h"
#include "system/Text.h"
#include "system/TranslateService.h"

namespace Effect {

std::u16string EffectItem::displayText(const std::u16string& text)
{
    if (Translate::TranslateService::isActive())
        if (const auto* service = Translate::TranslateService::get())
            return service->translate(Translate::TranslateService::Effect, text.c_str());
    return text;
}

EffectItem::EffectItem(ItemList* owner, uint8_t kind, std::u16string name)
    : kind(kind), name(std::move(name))
{
    // The list holds a bare pointer and does not own the item, so it must not be used once its
    // items are destroyed.
    if (owner)
        owner->push_back(this);
}

void EffectItem::fromLegacyColorString(std::string_view text)
{
    fromString(text);
}

void EffectItem::fromPloString(std::string_view text, std::u16string_view, std::u16string_view, bool)
{
    fromString(text);
}

namespace {
// Null until setControlFactory is called; createControl then returns an empty pointer.
EffectItem::ControlFactory controlFactory = nullptr;
}

void EffectItem::setControlFactory(ControlFactory factory)
{
    controlFactory = factory;
}

std::shared_ptr<Component::EffectItemBaseControl> EffectItem::createControl(void* parent,
    const std::shared_ptr<EffectBase>& effect)
{
    if (!controlFactory)
        return {};
    return controlFactory(*this, parent, effect);
}

const std::u16string* EffectItem::getFilePath() const
{
    return nullptr;
}

// Kinds without a path throw here; a null getFilePath tells callers so beforehand.
void EffectItem::setFilePath(const std::u16string&)
{
    throw System::Exception::make("Effect::EffectItem::setFilePath", "not implement.");
}

std::string EffectItem::nameUtf8() const
{
    return System::WideToUtf8(name);
}

// Replaces character by character, so the length stays the same: "a\r\nb" becomes "a", two spaces,
// "b".
std::u16string singleLine(std::u16string text)
{
    for (char16_t& c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

} // namespace Effect
