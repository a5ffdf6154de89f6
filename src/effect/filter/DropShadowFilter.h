#pragma once
// Casts a shadow of the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class DropShadowFilter : public BuiltinEffect<DropShadowFilter> {
public:
    DropShadowFilter();
    static const EffectKind kind;
};

} // namespace Effect
