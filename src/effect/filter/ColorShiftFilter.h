#pragma once
// Shifts colour channels apart.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ColorShiftFilter : public BuiltinEffect<ColorShiftFilter> {
public:
    ColorShiftFilter();
    static const EffectKind kind;
};

} // namespace Effect
