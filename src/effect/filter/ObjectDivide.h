#pragma once
// Splits the object into pieces drawn separately.
#include "effect/BuiltinEffect.h"

namespace Effect {

class ObjectDivide : public BuiltinEffect<ObjectDivide> {
public:
    ObjectDivide();
    static const EffectKind kind;
};

} // namespace Effect
