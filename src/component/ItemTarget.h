#pragma once
// The edit target of a setting window (text, colour, time): the object, the effect that
// holds the item, and the item itself; no item means no target.
#include <memory>

#include "edit/Object.h"

namespace Effect {
class EffectBase;
class EffectItem;
} // namespace Effect

namespace Component {

struct ItemTarget {
    Edit::ObjectRef object;
    std::shared_ptr<Effect::EffectBase> effect;
    Effect::EffectItem* item = nullptr;
};

} // namespace Component
