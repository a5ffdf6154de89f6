/*
 * Holds one text value and converts it between UTF-16 in memory and UTF-8 in files; toString
 * flattens it with singleLine first, while fromString stores what it reads as it stands.
 */
#include "effect/EffectItemString.h"

#include "system/Text.h"

namespace Effect {

EffectItemString::EffectItemString(ItemList* owner, std::u16string name, std::u16string text, uint8_t kind)
    : EffectItem(owner, kind, std::move(name)), text(std::move(text))
{
}

void EffectItemString::copyFrom(const EffectItem& other)
{
    text = same<EffectItemString>(other).text;
}

bool EffectItemString::equals(const EffectItem& other) const
{
    return text == same<EffectItemString>(other).text;
}

std::unique_ptr<EffectItem> EffectItemString::clone() const
{
    // The copy has no owner; notify is set apart because the constructor does not take it.
    auto copy = std::make_unique<EffectItemString>(nullptr, name, text, kind);
    copy->notify = notify;
    return copy;
}

std::string EffectItemString::toString() const
{
    return System::WideToUtf8(singleLine(text));
}

void EffectItemString::fromString(std::string_view utf8)
{
    text = System::Utf8ToWide(utf8);
}

} // namespace Effect
