/*
 * Holds a whole number with its default and range, and saves it as decimal text. The range is only
 * carried along: neither the constructor nor fromString clamps to it, so value may lie outside
 * minimum and maximum.
 */
#include "effect/EffectItemInteger.h"

#include "effect/EffectItemCheck.h"

namespace Effect {

EffectItemInteger::EffectItemInteger(ItemList* owner, std::u16string name, int32_t value, int32_t minimum,
    int32_t maximum, uint8_t kind, const char16_t* zeroText)
    : EffectItem(owner, kind, std::move(name)), value(value), defaultValue(value), minimum(minimum),
      maximum(maximum), zeroText(zeroText)
{
}

void EffectItemInteger::copyFrom(const EffectItem& other)
{
    const auto& o = same<EffectItemInteger>(other);
    value = o.value;
    defaultValue = o.defaultValue;
    minimum = o.minimum;
    maximum = o.maximum;
}

bool EffectItemInteger::equals(const EffectItem& other) const
{
    // Only the value counts; items with different ranges or defaults still compare equal.
    return value == same<EffectItemInteger>(other).value;
}

std::unique_ptr<EffectItem> EffectItemInteger::clone() const
{
    auto copy = std::make_unique<EffectItemInteger>(nullptr, name, value, minimum, maximum, kind, zeroText);
    // The constructor took the current value as the default too, so the real default has to be put
    // back.
    copy->defaultValue = defaultValue;
    copy->shown = shown;
    copy->enabled = enabled;
    copy->notify = notify;
    return copy;
}

std::string EffectItemInteger::toString() const
{
    return std::to_string(value);
}

void EffectItemInteger::fromString(std::string_view text)
{
    value = parseItemInteger(text);
}

} // namespace Effect
