#pragma once
// Box blur, with an optional glow of the bright parts.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BokashiFilter : public BuiltinEffect<BokashiFilter> {
public:
    BokashiFilter();
    static const EffectKind kind;
};

} // namespace Effect
