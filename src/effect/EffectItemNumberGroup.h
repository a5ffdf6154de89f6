#pragma once
// Groups numeric items (normally X, Y, Z) so that movements treat them as one point and
// handles edit them together (kind 20). Saved as "1" or "0" (grouped).
#include "effect/EffectItem.h"

namespace Effect {

class EffectItemNumber;
struct ObjectFrame;

class EffectItemNumberGroup : public EffectItem {
public:
    // Links each member back to this group.
    EffectItemNumberGroup(ItemList* owner, std::vector<EffectItemNumber*> members, bool grouped = true);

    std::vector<EffectItemNumber*> members;
    bool grouped;

    void copyFrom(const EffectItem& other) override;
    bool equals(const EffectItem& other) const override;
    std::unique_ptr<EffectItem> clone() const override;
    std::string toString() const override;
    void fromString(std::string_view text) override;

    // "[X,Y,Z]" with the member names translated when a language file is loaded.
    std::u16string getLabel() const;
    // The numeric rule with the largest value count among the members.
    bool isAnchorEditable(const ObjectFrame& frame) const;
};

} // namespace Effect
