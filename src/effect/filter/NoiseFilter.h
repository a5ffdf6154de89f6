#pragma once
// Overlays a moving noise pattern.
#include "effect/BuiltinEffect.h"

namespace Effect {

class NoiseFilter : public BuiltinEffect<NoiseFilter> {
public:
    NoiseFilter();
    static const EffectKind kind;
};

} // namespace Effect
