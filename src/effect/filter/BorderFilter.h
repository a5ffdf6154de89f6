#pragma once
// Draws a border around the picture's shape.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BorderFilter : public BuiltinEffect<BorderFilter> {
public:
    BorderFilter();
    static const EffectKind kind;
};

} // namespace Effect
