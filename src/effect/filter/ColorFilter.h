#pragma once
// Brightness, contrast, hue, luminance and saturation.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ColorFilter : public BuiltinEffect<ColorFilter> {
public:
    ColorFilter();
    static const EffectKind kind;
};

} // namespace Effect
