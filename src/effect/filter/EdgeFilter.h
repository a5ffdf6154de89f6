#pragma once
// Extracts the edges of the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class EdgeFilter : public BuiltinEffect<EdgeFilter> {
public:
    EdgeFilter();
    static const EffectKind kind;
};

} // namespace Effect
