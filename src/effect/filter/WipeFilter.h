#pragma once
// Reveals and hides the object through a wipe mask.
#include "effect/BuiltinEffect.h"

namespace Effect {

class WipeFilter : public BuiltinEffect<WipeFilter> {
public:
    WipeFilter();
    static const EffectKind kind;
};

} // namespace Effect
