#pragma once
// Turns the picture into blocks.
#include "effect/BuiltinEffect.h"

namespace Effect {

class MosaicFilter : public BuiltinEffect<MosaicFilter> {
public:
    MosaicFilter();
    static const EffectKind kind;
};

} // namespace Effect
