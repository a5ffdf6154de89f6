#pragma once
// One-line text (kind 5) and the script header values (kind 100 a bare value, 101 a value
// written in braces). Saved as UTF-8; a line break never reaches a file.
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemString : public EffectItem {
public:
    EffectItemString(ItemList* owner, std::u16string name, std::u16string text = {}, uint8_t kind = kItemString);

    std::u16string text;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;
};

} // namespace Effect
