#pragma once
// Light falling on the picture from its edges, or from behind.
#include "effect/BuiltinEffect.h"

namespace Effect {

class LightFilter : public BuiltinEffect<LightFilter> {
public:
    LightFilter();
    static const EffectKind kind;
};

} // namespace Effect
