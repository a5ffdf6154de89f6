#pragma once
// Raw bytes of a fixed length (kind 22, at most 1024), saved as two hex digits per byte.
#include <span>

#include "effect/EffectItem.h"

namespace Effect {

class EffectItemData : public EffectItem {
public:
    // More than 1024 bytes throws "invalid data size".
    EffectItemData(ItemList* owner, std::u16string name, size_t size, std::span<const uint8_t> initial = {});

    std::vector<uint8_t> bytes;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    // Only a text of exactly twice the byte count is read; a pair that does not start with
    // a hex digit stops the reading with a warning.
    void fromString(std::string_view text) override;
};

} // namespace Effect
