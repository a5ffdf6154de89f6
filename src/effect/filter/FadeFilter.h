#pragma once
// Fades the object in at its start and out at its end.
#include "effect/BuiltinEffect.h"

namespace Effect {

class FadeFilter : public BuiltinEffect<FadeFilter> {
public:
    FadeFilter();
    static const EffectKind kind;
};

} // namespace Effect
