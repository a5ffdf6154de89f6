#pragma once
// Adds room around the picture.
#include "effect/BuiltinEffect.h"

namespace Effect {

class BasicExpand : public BuiltinEffect<BasicExpand> {
public:
    BasicExpand();
    static const EffectKind kind;
};

} // namespace Effect
