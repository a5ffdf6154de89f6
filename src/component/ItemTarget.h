#pragma once
// What a tool window beside the settings window edits: one item of one effect of one object.
// The object and the effect are held, so the item stays valid while the target is kept; no
// item means no target.
#include <memory>
#include <string>
#include <vector>

#include "edit/Object.h"
#include "effect/EffectBase.h"

namespace Effect {
class EffectItemNumber;
}

namespace Component {

struct ItemTarget {
    Edit::ObjectRef object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItem* item = nullptr;

    explicit operator bool() const { return item != nullptr; }
    bool operator==(const ItemTarget&) const = default;
    Effect::EffectItemNumber* number() const;

    // The effect's name (an output effect goes by the object's first effect), then the item
    // names in brackets: the item alone, or every member of its active group starting at it.
    std::u16string getCurveTitle() const;
    // The curve values into the item, or into every member of its active group.
    void setCurveValues(const std::vector<double>& values) const;
    // Whether the object is still on a layer and still holds the effect.
    bool isAlive() const;
};

// The item as a number item whose movement has a time-control curve, else null.
Effect::EffectItemNumber* curveItem(Effect::EffectItem* item);

} // namespace Component
