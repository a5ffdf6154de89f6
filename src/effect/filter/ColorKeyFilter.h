#pragma once
// Makes one colour transparent.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ColorKeyFilter : public BuiltinEffect<ColorKeyFilter> {
public:
    ColorKeyFilter();
    static const EffectKind kind;
};

} // namespace Effect
