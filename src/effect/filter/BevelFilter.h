#pragma once
// Raises the picture's edges.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BevelFilter : public BuiltinEffect<BevelFilter> {
public:
    BevelFilter();
    static const EffectKind kind;
};

} // namespace Effect
