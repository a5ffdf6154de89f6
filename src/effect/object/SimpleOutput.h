#pragma once
// Draws the picture at a pixel position without handles or 3-D placement.
#include "effect/BuiltinEffect.h"

namespace Effect {

class SimpleOutput : public BuiltinEffect<SimpleOutput> {
public:
    SimpleOutput();
    static const EffectKind kind;
};

} // namespace Effect
