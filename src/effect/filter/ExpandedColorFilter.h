#pragma once
// Replaces the colours of the effects before it by exact RGB values.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ExpandedColorFilter : public BuiltinEffect<ExpandedColorFilter> {
public:
    ExpandedColorFilter();
    static const EffectKind kind;
};

} // namespace Effect
