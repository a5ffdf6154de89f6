#pragma once
// Moves the object.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BasicMove : public BuiltinEffect<BasicMove> {
public:
    BasicMove();
    static const EffectKind kind;
};

} // namespace Effect
