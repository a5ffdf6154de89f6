#pragma once
// A diffuse soft-focus light.
#include "effect/BuiltinEffect.h"

namespace Effect {

class DiffusionFilter : public BuiltinEffect<DiffusionFilter> {
public:
    DiffusionFilter();
    static const EffectKind kind;
};

} // namespace Effect
