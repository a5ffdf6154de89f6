/*
 * Lets a button sit in an effect's item list and go through the same copy, compare, save and load
 * calls as the items that hold a value.
 */
#include "effect/EffectItemButton.h"

namespace Effect {

EffectItemButton::EffectItemButton(ItemList* owner, std::u16string name, Handler handler, float left, float right)
    : EffectItem(owner, kItemButton, std::move(name)), handler(std::move(handler)), left(left), right(right)
{
}

// Nothing to copy; the cast remains for its class check.
void EffectItemButton::copyFrom(const EffectItem& other)
{
    (void)same<EffectItemButton>(other);
}

bool EffectItemButton::equals(const EffectItem& other) const
{
    (void)same<EffectItemButton>(other);
    return true;
}

std::unique_ptr<EffectItem> EffectItemButton::clone() const
{
    auto copy = std::make_unique<EffectItemButton>(nullptr, name, handler, left, right);
    copy->notify = notify;
    return copy;
}

std::string EffectItemButton::toString() const
{
    return {};
}

// Accepts whatever text is there, so the empty value written by toString loads without an error.
void EffectItemButton::fromString(std::string_view)
{
}

} // namespace Effect
