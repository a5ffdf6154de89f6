#pragma once
// Rebuilds full frames from interlaced fields.
#include "effect/BuiltinEffect.h"

namespace Effect {

class DeinterlaceFilter : public BuiltinEffect<DeinterlaceFilter> {
public:
    DeinterlaceFilter();
    static const EffectKind kind;
};

} // namespace Effect
