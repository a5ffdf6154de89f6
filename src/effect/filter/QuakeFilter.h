#pragma once
// Shakes the object.
#include "effect/BuiltinEffect.h"

namespace Effect {

class QuakeFilter : public BuiltinEffect<QuakeFilter> {
public:
    QuakeFilter();
    static const EffectKind kind;
};

} // namespace Effect
