#pragma once
// On/off items: the check box (kind 2), the toggle button (kind 3) and the check that a
// script reads as an integer (kind 21). Saved as "1" or "0".
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemCheck : public EffectItem {
public:
    EffectItemCheck(ItemList* owner, std::u16string name, bool value, uint8_t kind = kItemCheck);

    bool value;
    bool shown = true;
    // A row that means nothing in the effect's present state shows greyed and takes no click.
    bool enabled = true;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
};

class EffectItemCheckButton : public EffectItemCheck {
public:
    // left and right: the button's span within its row, as fractions of the row width.
    EffectItemCheckButton(ItemList* owner, std::u16string name, bool value, float left = 0, float right = 1)
        : EffectItemCheck(owner, std::move(name), value, kItemCheckButton), left(left), right(right) {}
    float left;
    float right;
};

class EffectItemCheckInteger : public EffectItemCheck {
public:
    EffectItemCheckInteger(ItemList* owner, std::u16string name, bool value)
        : EffectItemCheck(owner, std::move(name), value, kItemCheckInteger) {}
};

// Decimal integer as the check, integer and group items read it: leading spaces and a
// sign accepted, trailing text ignored; no number at all throws std::invalid_argument.
int32_t parseItemInteger(std::string_view text);

} // namespace Effect
