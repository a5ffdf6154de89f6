#pragma once
// Bends the picture around a centre.
#include "effect/BuiltinEffect.h"

namespace Effect {

class PolarFilter : public BuiltinEffect<PolarFilter> {
public:
    PolarFilter();
    static const EffectKind kind;
};

} // namespace Effect
