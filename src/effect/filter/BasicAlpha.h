#pragma once
// Makes the object transparent.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BasicAlpha : public BuiltinEffect<BasicAlpha> {
public:
    BasicAlpha();
    static const EffectKind kind;
};

} // namespace Effect
