#pragma once
// Waves the rows or columns of the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class RasterFilter : public BuiltinEffect<RasterFilter> {
public:
    RasterFilter();
    static const EffectKind kind;
};

} // namespace Effect
