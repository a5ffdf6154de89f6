/*
 * Lets a followed position move along with a layer number, by running three hidden numbers X, Y
 * and Z through the same movement. The calls have an order: prepareTargets first, to match the
 * number of key values, then setTargetKey for each key, then targetAt for a frame.
 */
#include "effect/EffectItemLayerObject.h"

#include <cmath>

#include "effect/MovementBase.h"

namespace Effect {

EffectItemLayerObject::EffectItemLayerObject(ItemList* owner, std::u16string name, double defaultValue,
    double minimum, double maximum, double step)
    : EffectItemNumber(owner, std::move(name), defaultValue, minimum, maximum, step),
      targetX(&targetItems, u"X", 0, -100000, 100000, 0.01), targetY(&targetItems, u"Y", 0, -100000, 100000, 0.01),
      targetZ(&targetItems, u"Z", 0, -100000, 100000, 0.01), targetGroup(&targetItems, {&targetX, &targetY, &targetZ})
{
}

// The constructor arguments are placeholders that cloneInto overwrites. The hidden numbers are not
// copied, so a clone needs its own prepareTargets and setTargetKey calls.
std::unique_ptr<EffectItem> EffectItemLayerObject::clone() const
{
    auto copy = std::make_unique<EffectItemLayerObject>(nullptr, name, 0, 0, 0, 1);
    cloneInto(*copy);
    return copy;
}

void EffectItemLayerObject::prepareTargets()
{
    for (EffectItemNumber* target : {&targetX, &targetY, &targetZ}) {
        target->movement = movement;
        // Keys that are added start at 0; existing ones keep their position until setTargetKey
        // replaces them.
        target->values.resize(values.size(), 0);
        target->settings = getMovementSettings();
        target->easing = easing;
        target->flags = flags;
    }
}

int32_t EffectItemLayerObject::layerOfKey(int32_t index) const
{
    // Integer division drops the fraction: with a denominator of 100, 350 units give layer 3.
    return static_cast<int32_t>(values[clampValueIndex(index)] / denominator);
}

void EffectItemLayerObject::setTargetKey(int32_t index, float x, float y, float z)
{
    const float position[3] = {x, y, z};
    EffectItemNumber* targets[3] = {&targetX, &targetY, &targetZ};
    for (int i = 0; i < 3; ++i) {
        EffectItemNumber& target = *targets[i];
        // The index is clamped to the target's own key count, so without prepareTargets several
        // keys would land on the same value. With a denominator of 100, 1.234 is stored as 123
        // units; the range is not applied.
        target.values[target.clampValueIndex(index)] = target.toUnits(double(position[i]));
    }
}

std::array<float, 3> EffectItemLayerObject::targetAt(const ObjectFrame& frame) const
{
    return {static_cast<float>(targetX.getCurrentValue(frame)), static_cast<float>(targetY.getCurrentValue(frame)),
        static_cast<float>(targetZ.getCurrentValue(frame))};
}

} // namespace Effect
