#pragma once
// The camera's target layer: a numeric item whose key values are layer numbers. It keeps
// three private numbers X, Y, Z (not listed, not saved) that hold, per key value, the
// position of the object followed on that layer, so the followed position moves between
// key values with this item's movement.
#include <array>

#include "effect/EffectItemNumber.h"
#include "effect/EffectItemNumberGroup.h"

namespace Effect {

class EffectItemLayerObject : public EffectItemNumber {
public:
    EffectItemLayerObject(ItemList* owner, std::u16string name, double defaultValue, double minimum, double maximum,
        double step);

    std::unique_ptr<EffectItem> clone() const override;

    // Gives X, Y and Z this item's number of key values, movement, settings, easing and flags.
    void prepareTargets();
    // The layer number of key value i (truncated), after the index check.
    int32_t layerOfKey(int32_t index) const;
    // The followed position at key value i (rounded into the private items' steps).
    void setTargetKey(int32_t index, float x, float y, float z);
    // The private X, Y, Z at the frame.
    std::array<float, 3> targetAt(const ObjectFrame& frame) const;

private:
    ItemList targetItems;
    EffectItemNumber targetX;
    EffectItemNumber targetY;
    EffectItemNumber targetZ;
    EffectItemNumberGroup targetGroup;
};

} // namespace Effect
