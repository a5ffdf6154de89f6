#pragma once
// Zooms the object.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BasicScale : public BuiltinEffect<BasicScale> {
public:
    BasicScale();
    static const EffectKind kind;
};

} // namespace Effect
