/*
 * Holds one switch as a bool and reads it from integer text, with the integer parser that other
 * items use as well.
 */
#include "effect/EffectItemCheck.h"

#include <stdexcept>

#include "system/NumberText.h"

namespace Effect {

int32_t parseItemInteger(std::string_view text)
{
    int32_t value = 0;
    if (!System::NumberText::parseInt(text, value))
        throw std::invalid_argument("invalid integer: " + std::string(text));
    return value;
}

EffectItemCheck::EffectItemCheck(ItemList* owner, std::u16string name, bool value, uint8_t kind)
    : EffectItem(owner, kind, std::move(name)), value(value)
{
}

// Takes the value only; shown and enabled stay as the target has them, whereas clone carries both
// over.
void EffectItemCheck::copyFrom(const EffectItem& other)
{
    value = same<EffectItemCheck>(other).value;
}

bool EffectItemCheck::equals(const EffectItem& other) const
{
    return value == same<EffectItemCheck>(other).value;
}

std::unique_ptr<EffectItem> EffectItemCheck::clone() const
{
    auto copy = std::make_unique<EffectItemCheck>(nullptr, name, value, kind);
    copy->notify = notify;
    copy->shown = shown;
    copy->enabled = enabled;
    return copy;
}

std::string EffectItemCheck::toString() const
{
    return value ? "1" : "0";
}

void EffectItemCheck::fromString(std::string_view text)
{
    // Any nonzero number counts as on, so "2" loads as true and is saved back as "1".
    value = parseItemInteger(text) != 0;
}

} // namespace Effect
