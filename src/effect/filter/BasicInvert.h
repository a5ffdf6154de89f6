#pragma once
// Flips the picture or inverts its colours.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BasicInvert : public BuiltinEffect<BasicInvert> {
public:
    BasicInvert();
    static const EffectKind kind;
};

} // namespace Effect
