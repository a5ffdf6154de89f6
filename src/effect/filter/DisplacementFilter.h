#pragma once
// Moves, zooms or turns pixels by the values of a map.
#include "effect/BuiltinEffect.h"

namespace Effect {

class DisplacementFilter : public BuiltinEffect<DisplacementFilter> {
public:
    DisplacementFilter();
    static const EffectKind kind;
};

} // namespace Effect
