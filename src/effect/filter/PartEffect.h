#pragma once
// Applies the filter objects below it to a masked region of the frame.
#include "effect/BuiltinEffect.h"

namespace Effect {

class PartEffect : public BuiltinEffect<PartEffect> {
public:
    PartEffect();
    static const EffectKind kind;
};

} // namespace Effect
