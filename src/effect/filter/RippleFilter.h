#pragma once
// Ripples spreading from a centre.
#include "effect/BuiltinEffect.h"

namespace Effect {

class RippleFilter : public BuiltinEffect<RippleFilter> {
public:
    RippleFilter();
    static const EffectKind kind;
};

} // namespace Effect
