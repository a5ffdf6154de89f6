#pragma once
// Smooths away noise while keeping edges.
#include "effect/BuiltinEffect.h"

namespace Effect {

class NoiseReductionFilter : public BuiltinEffect<NoiseReductionFilter> {
public:
    NoiseReductionFilter();
    static const EffectKind kind;
};

} // namespace Effect
