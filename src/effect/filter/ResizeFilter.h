#pragma once
// Resizes the picture itself.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ResizeFilter : public BuiltinEffect<ResizeFilter> {
public:
    ResizeFilter();
    static const EffectKind kind;
};

} // namespace Effect
