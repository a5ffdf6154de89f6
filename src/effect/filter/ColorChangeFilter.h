#pragma once
// Changes the colours near one hue and saturation into another colour.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ColorChangeFilter : public BuiltinEffect<ColorChangeFilter> {
public:
    ColorChangeFilter();
    static const EffectKind kind;
};

} // namespace Effect
