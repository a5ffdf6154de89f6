#pragma once
// Rays of light from the bright parts of the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class GlowFilter : public BuiltinEffect<GlowFilter> {
public:
    GlowFilter();
    static const EffectKind kind;
};

} // namespace Effect
