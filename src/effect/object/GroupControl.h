#pragma once
// Moves, turns and zooms the objects of the layers below it as one group.
#include "effect/BuiltinEffect.h"

namespace Effect {

class GroupControl : public BuiltinEffect<GroupControl> {
public:
    GroupControl();
    static const EffectKind kind;
};

} // namespace Effect
