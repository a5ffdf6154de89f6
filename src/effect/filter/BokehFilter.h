#pragma once
// Blur through a lens aperture shaped like a figure.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BokehFilter : public BuiltinEffect<BokehFilter> {
public:
    BokehFilter();
    static const EffectKind kind;
};

} // namespace Effect
