#pragma once
// Turns the object.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BasicAngle : public BuiltinEffect<BasicAngle> {
public:
    BasicAngle();
    static const EffectKind kind;
};

} // namespace Effect
