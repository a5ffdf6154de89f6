#pragma once
// Blurs the picture towards its edges.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BorderBlurFilter : public BuiltinEffect<BorderBlurFilter> {
public:
    BorderBlurFilter();
    static const EffectKind kind;
};

} // namespace Effect
