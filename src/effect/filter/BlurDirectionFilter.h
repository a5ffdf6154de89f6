#pragma once
// Motion blur in one direction.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BlurDirectionFilter : public BuiltinEffect<BlurDirectionFilter> {
public:
    BlurDirectionFilter();
    static const EffectKind kind;
};

} // namespace Effect
