#pragma once
// Whole-number items: the slider (kind 0), the scene choice (kind 11), the layer range of
// the control effects (kind 12) and the integer that never gets a control (kind 200).
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemInteger : public EffectItem {
public:
    EffectItemInteger(ItemList* owner, std::u16string name, int32_t value, int32_t minimum, int32_t maximum,
        uint8_t kind = kItemInteger, const char16_t* zeroText = nullptr);

    int32_t value;
    int32_t defaultValue;
    int32_t minimum;
    int32_t maximum;
    const char16_t* zeroText;
    bool shown = true;
    // A row that means nothing in the effect's present state shows greyed and takes no input.
    bool enabled = true;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // Decimal, not clamped: the control clamps only what the user enters.
    void fromString(std::string_view text) override;
};

class EffectItemScene : public EffectItemInteger {
public:
    EffectItemScene(ItemList* owner, std::u16string name, int32_t value = 0)
        : EffectItemInteger(owner, std::move(name), value, 0, 1000000, kItemScene) {}
};

class EffectItemLayerRange : public EffectItemInteger {
public:
    EffectItemLayerRange(ItemList* owner, std::u16string name, int32_t value = 0)
        : EffectItemInteger(owner, std::move(name), value, 0, 1000, kItemLayerRange) {}
};

} // namespace Effect
