#pragma once
// Sharpens the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ShapeFilter : public BuiltinEffect<ShapeFilter> {
public:
    ShapeFilter();
    static const EffectKind kind;
};

} // namespace Effect
