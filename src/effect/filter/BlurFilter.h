#pragma once
// Radial blur about a centre.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BlurFilter : public BuiltinEffect<BlurFilter> {
public:
    BlurFilter();
    static const EffectKind kind;
};

} // namespace Effect
